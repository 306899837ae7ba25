// Every model reader counts the table entries its faces use: a corner that names a normal, colour
// or uv entry the reader filled must find it inside the table's count, or the drawing reads zero.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/model_files.h"
#include "unit/importers/importer_test_fixture.h"

namespace kq {
namespace {

using testing::ModelFileCase;

bool IsZero(const Vec3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }
bool IsZero(const Color4& c) { return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0; }
bool IsZero(const TexCoord& t) { return t.u == 0 && t.v == 0; }

// An entry named by a corner is inside the count, or holds nothing the reader put there.
template <class T, class A>
::testing::AssertionResult Counted(const std::vector<T, A>& table, uint16_t count, uint16_t index) {
  if (index < count || index >= table.size() || IsZero(table[index])) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "entry " << index << " is filled but the count is " << count;
}

class CornerCountsTest : public testing::ImporterTest, public ::testing::WithParamInterface<ModelFileCase> {};

TEST_P(CornerCountsTest, EveryFilledEntryAFaceUsesIsCounted) {
  const ModelFileCase& reader = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Readers, CornerCountsTest,
                         ::testing::ValuesIn(testing::ModelFileOfEachReader().begin(),
                                             testing::ModelFileOfEachReader().end()),
                         [](const ::testing::TestParamInfo<ModelFileCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kq
