// Every model reader counts the table entries its faces use: a corner that names a normal, colour
// or uv entry the reader filled must find it inside the table's count, or the drawing reads zero.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/cube_pair.h"
#include "support/dxf_writer.h"
#include "support/kqp_writer.h"
#include "support/lwo_writer.h"
#include "support/mqo_writer.h"
#include "support/mx_writer.h"
#include "support/rok_writer.h"
#include "support/x_writer.h"
#include "unit/importers/importer_test_fixture.h"

namespace kq {
namespace {

struct ReaderCase {
  const char* name;
  const char* fileName;
  std::function<std::vector<uint8_t>()> make;
};

void PrintTo(const ReaderCase& reader, std::ostream* out) { *out << reader.name; }

std::vector<uint8_t> MxFile() {
  testing::MxModel model;
  model.quads = {testing::MakeMxQuad(0, 0), testing::MakeMxQuad(1, 1)};
  model.names = {"a", "b"};
  return testing::WriteMx(model);
}

std::vector<uint8_t> MqoFile() {
  testing::MqoDocument d;
  d.materials = {{"a", "1.000 0.500 0.250 1.000", ""}};
  testing::MqoObject cube = testing::MakeMqoCube(10, 0);
  cube.faces[0].uvs = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  cube.faces[2].uvs = {{{0.5f, 0}, {1, 0.5f}, {1, 1}, {0, 1}}};
  d.objects = {cube};
  return testing::TextBytes(testing::WriteMqo(d));
}

std::vector<uint8_t> DxfFile() {
  std::vector<testing::DxfPair> pairs = testing::Dxf3dFace({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}});
  std::vector<testing::DxfPair> second = testing::Dxf3dFace({{{5, 5, 5}, {6, 5, 5}, {6, 6, 5}, {5, 6, 5}}});
  pairs.insert(pairs.end(), second.begin(), second.end());
  return testing::TextBytes(testing::WriteDxf(pairs));
}

const ReaderCase READERS[] = {
    {"X", "model.x", [] { return testing::TextBytes(testing::WriteXText(testing::CubePairX())); }},
    {"Kqp", "model.kqp", [] { return testing::WriteKqp(testing::CubePairKqp()); }},
    {"Mqo", "model.mqo", MqoFile},
    {"Lwo", "model.lwo", [] { return testing::WriteLwo(testing::MakeLwoCube()); }},
    {"Dxf", "model.dxf", DxfFile},
    {"Rok", "model.rok", testing::RokTriangleAndQuadFile},
    {"Mx", "model.mx", MxFile},
};

bool IsZero(const Vec3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }
bool IsZero(const Color4& c) { return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0; }
bool IsZero(const TexCoord& t) { return t.u == 0 && t.v == 0; }

// An entry named by a corner is inside the count, or holds nothing the reader put there.
template <class T, class A>
::testing::AssertionResult Counted(const std::vector<T, A>& table, uint16_t count, uint16_t index) {
  if (index < count || index >= table.size() || IsZero(table[index])) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "entry " << index << " is filled but the count is " << count;
}

class CornerCountsTest : public testing::ImporterTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(CornerCountsTest, EveryFilledEntryAFaceUsesIsCounted) {
  const ReaderCase& reader = GetParam();
  Write(reader.fileName, reader.make());
  Model3_Init(*player->models, 0);
  ASSERT_TRUE(LoadModelFile(*player, 0, reader.fileName));
  const ModelRecord& r = Record();
  ASSERT_GT(r.faceCount, 0);
  testing::ExpectIndicesInside(r);
  for (int32_t f = 0; f < r.faceCount; ++f) {
    const Face& face = r.faces[f];
    if (face.used != 1) continue;
    for (int k = 0; k < face.cornerCount; ++k) {
      const FaceCorner& corner = face.corners[k];
      EXPECT_TRUE(Counted(r.normals, r.normalCount, corner.normal))
          << "normal, face " << f << " corner " << k;
      EXPECT_TRUE(Counted(r.colors, r.colorCount, corner.color)) << "colour, face " << f << " corner " << k;
      EXPECT_TRUE(Counted(r.uvs, r.uvCount, corner.uv)) << "uv, face " << f << " corner " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, CornerCountsTest, ::testing::ValuesIn(READERS),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kq
