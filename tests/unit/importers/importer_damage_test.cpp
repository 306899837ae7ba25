// Every importer on damaged input: files cut at every length, bytes overwritten at random, and
// counts beyond the record's capacities. Nothing may crash or leave an index outside its table.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "app/loading/import_loading.h"
#include "support/dxf_writer.h"
#include "support/lwo_writer.h"
#include "support/mqo_writer.h"
#include "support/mx_writer.h"
#include "support/rok_writer.h"
#include "unit/importers/importer_test_fixture.h"

namespace kq {
namespace {

using Importer = std::function<void(AppState&, int, std::string_view, std::span<const uint8_t>)>;

// Runs the importers on damaged and oversized files. Each table entry pairs a builder of an
// undamaged file with the importer that reads it, and the parameterised suite runs every entry
// through two tests, one cutting the file and one overwriting bytes. All imports go into slot 0 of
// the fixture's player, and the record found there is then checked for counts and indices outside
// their arrays. The capacity tests do without the table and expect oversized models to load with
// their counts stopped at the limits.
struct FormatCase {
  const char* name;
  const char* fileName;
  std::function<std::vector<uint8_t>()> make;
  Importer import;
};

std::vector<uint8_t> MxFile() {
  testing::MxModel model;
  model.quads = {testing::MakeMxQuad(0, 0), testing::MakeMxQuad(1, 2)};
  model.names = {"a", "b"};
  return testing::WriteMx(model);
}

std::vector<uint8_t> MqoFile() {
  testing::MqoDocument d;
  d.materials = {{"a", "1.000 0.500 0.250 1.000", "C:\\t\\a.bmp"}, {"b", "0.100 0.200 0.300 1.000", ""}};
  testing::MqoObject cube = testing::MakeMqoCube(10, 1);
  cube.faces[0].uvs = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  cube.mirror = true;
  d.objects = {cube, testing::MakeMqoCube(4, 0)};
  return testing::TextBytes(testing::WriteMqo(d));
}

// The seven-corner polygon and the detail polygon bring fan splitting and nested polygons within
// reach of the damage. Surface numbers count from one, so 2 is the surface added here.
std::vector<uint8_t> LwoFile() {
  testing::LwoModel model = testing::MakeLwoCube();
  model.surfaces.push_back({"Second", std::array<uint8_t, 3>{1, 2, 3}});
  model.polygons[1].surface = 2;
  model.polygons.push_back({{0, 1, 2, 3, 4, 5, 6}, 2, {}});
  model.polygons[0].details = {{{0, 1, 2}, 2, {}}};
  return testing::WriteLwo(model);
}

std::vector<uint8_t> LayeredLwoFile() {
  testing::LwoModel model = testing::MakeLwoCube();
  model.formType = "LWLO";
  model.layered = true;
  testing::LwoLayer second;
  second.points = {{5, 0, 0}, {5, 1, 0}, {6, 1, 0}, {6, 0, 0}};
  second.polygons = {{{0, 1, 2, 3}, 1, {}}, {{3, 2, 1}, 1, {}}};
  model.moreLayers = {second};
  return testing::WriteLwo(model);
}

std::vector<uint8_t> DxfFile() {
  std::vector<testing::DxfPair> pairs = testing::Dxf3dFace({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}});
  // The third and fourth corners are equal, which is how a 3DFACE stores a triangle.
  std::vector<testing::DxfPair> second = testing::Dxf3dFace({{{5, 5, 5}, {6, 5, 5}, {6, 6, 5}, {6, 6, 5}}});
  pairs.insert(pairs.end(), second.begin(), second.end());
  return testing::TextBytes(testing::WriteDxf(pairs));
}

const FormatCase FORMATS[] = {
    {"Rok", "model.rok", testing::RokTriangleAndQuadFile,
     [](AppState& a, int s, std::string_view n, auto b) { ImportRok(a, s, n, b); }},
    {"Mx", "model.mx", MxFile, [](AppState& a, int s, std::string_view n, auto b) { ImportMx(a, s, n, b); }},
    {"Mqo", "model.mqo", MqoFile,
     [](AppState& a, int s, std::string_view n, auto b) { ImportMqo(a, s, n, b); }},
    {"Lwo", "model.lwo", LwoFile,
     [](AppState& a, int s, std::string_view n, auto b) { ImportLwo(a, s, n, b); }},
    {"Dxf", "model.dxf", DxfFile,
     [](AppState& a, int s, std::string_view n, auto b) { ImportDxf(a, s, n, b); }},
    {"LayeredLwo", "model.lwo", LayeredLwoFile,
     [](AppState& a, int s, std::string_view n, auto b) { ImportLwo(a, s, n, b); }},
};

class DamagedFileTest : public testing::ImporterTest, public ::testing::WithParamInterface<FormatCase> {
 protected:
  void ImportAndCheck(const std::vector<uint8_t>& bytes, const std::string& what) {
    const FormatCase& format = GetParam();
    // The importer's result is dropped, because a damaged file may be refused or loaded in part;
    // either way the record's indices must hold.
    format.import(*player, 0, format.fileName, bytes);
    SCOPED_TRACE(what);
    // A failed ASSERT in this check returns from the check alone, so the caller's loop goes on to
    // the next damage.
    testing::ExpectIndicesInside(Record());
  }
};

TEST_P(DamagedFileTest, FileCutAtAnyLengthLoadsCleanly) {
  std::vector<uint8_t> whole = GetParam().make();
  ImportAndCheck(whole, "whole");
  ASSERT_GT(Record().faceCount, 0) << "the undamaged fixture must load";
  // Adding 1 keeps the step above zero for files under 150 bytes and limits the loop to 150 cuts:
  // 600 bytes give a step of 5 and 120 cuts, from the empty file up to 595 bytes.
  size_t step = whole.size() / 150 + 1;
  for (size_t length = 0; length < whole.size(); length += step) {
    ImportAndCheck(std::vector<uint8_t>(whole.begin(), whole.begin() + length),
                   "cut at " + std::to_string(length));
  }
}

TEST_P(DamagedFileTest, OverwrittenBytesLoadCleanly) {
  std::vector<uint8_t> whole = GetParam().make();
  // The fixed seed repeats the same damage on each run, so the round number in a failure message
  // is enough to find the bytes again.
  std::mt19937 random(1234);
  const uint8_t interesting[] = {0x00, 0xFF, 0x7F, 0x80, '\r', '\n', '}', '(', ')', '"', '-', '9', ' '};
  for (int round = 0; round < 120; ++round) {
    // Each round starts from the undamaged bytes, so changes do not pile up and a file differs in
    // at most four places.
    std::vector<uint8_t> bytes = whole;
    int changes = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < changes; ++c) {
      size_t at = random() % bytes.size();
      bytes[at] =
          random() % 2 == 0 ? static_cast<uint8_t>(random()) : interesting[random() % sizeof interesting];
    }
    ImportAndCheck(bytes, "round " + std::to_string(round));
  }
}

INSTANTIATE_TEST_SUITE_P(Importers, DamagedFileTest, ::testing::ValuesIn(FORMATS),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                           // Test names must be unique within the suite, so the two LWO cases need
                           // different names although they share a file name.
                           return std::string(info.param.name);
                         });

using CapacityTest = testing::ImporterTest;

TEST_F(CapacityTest, RokFacesBeyondTheRecordAreCut) {
  testing::RokModel model = testing::MakeRokTriangle();
  // Only the face list is enlarged, yet the vertex count is expected at its limit too. The load
  // still succeeds: the excess is cut, not refused.
  model.faces.assign(MAX_FACES + 2, testing::RokFace{{1, 2, 3}});
  Write("big.rok", testing::WriteRok(model));
  ASSERT_TRUE(ImportRok(*player, 0, "big.rok", FileBytes("big.rok")));
  EXPECT_EQ(Record().faceCount, MAX_FACES);
  EXPECT_EQ(Record().vertexCount, MAX_VERTICES);
  testing::ExpectIndicesInside(Record());
}

TEST_F(CapacityTest, MqoVerticesFacesAndCoordinatesBeyondTheRecordAreCut) {
  testing::MqoDocument d;
  // Ten objects of 4096 vertices need more positions than the record has; the faces of the last
  // object name vertices that could not be kept.
  for (int o = 0; o < 10; ++o) {
    testing::MqoObject object;
    object.vertices.assign(4096, {1, 2, 3});
    for (int f = 0; f < 1100; ++f) {
      // The modulus keeps all four corners inside the object: v is at most 4092, so v + 3 is at
      // most 4095, the last of its 4096 vertices.
      int v = (f * 3) % 4093;
      object.faces.push_back({{v, v + 1, v + 2, v + 3}, 0, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}});
    }
    d.objects.push_back(object);
  }
  Write("big.mqo", testing::WriteMqo(d));
  ASSERT_TRUE(ImportMqo(*player, 0, "big.mqo", FileBytes("big.mqo")));
  const ModelRecord& r = Record();
  EXPECT_EQ(r.vertexCount, MAX_VERTICES);
  EXPECT_EQ(r.faceCount, MAX_FACES);
  EXPECT_LE(r.uvCount, MAX_VERTICES);
  testing::ExpectIndicesInside(r);
}

TEST_F(CapacityTest, LwoPointsAndPolygonsBeyondTheRecordAreCut) {
  testing::LwoModel model;
  model.surfaces = {{"S", std::array<uint8_t, 3>{1, 2, 3}}};
  model.points.assign(MAX_VERTICES + 10, {1, 1, 1});
  for (int p = 0; p < MAX_FACES + 10; ++p) {
    // The first point is at most MAX_VERTICES + 5 and the fourth MAX_VERTICES + 8, so each polygon
    // names points the file does hold, even where the record has no room for them.
    auto first = static_cast<uint16_t>((4 * p) % (MAX_VERTICES + 6));
    model.polygons.push_back({{first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                               static_cast<uint16_t>(first + 3)},
                              1,
                              {}});
  }
  Write("big.lwo", testing::WriteLwo(model));
  ASSERT_TRUE(ImportLwo(*player, 0, "big.lwo", FileBytes("big.lwo")));
  EXPECT_EQ(Record().vertexCount, MAX_VERTICES);
  EXPECT_EQ(Record().faceCount, MAX_FACES);
  testing::ExpectIndicesInside(Record());
}

}  // namespace
}  // namespace kq
