// The ROK importer: corners walked from the edges, scale and the negated y, palette colours, the
// flat double-sided look, every rule of the layout that refuses a file, and line reading.
#include "importers/rok_importer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/rok_writer.h"
#include "unit/importers/importer_test_fixture.h"

namespace kq {
namespace {

using testing::RokEdge;
using testing::RokFace;
using testing::RokModel;
using testing::RokPoint;

// Import writes a described model through the writer; ImportText takes text that a test has put
// together line by line. Both load into slot 0 and return whether the file was accepted.
struct RokTest : testing::ImporterTest {
  bool Import(const RokModel& model, const std::string& name = "model.rok") {
    Write(name, testing::WriteRok(model));
    return ImportRok(*player, 0, name, FileBytes(name));
  }
  bool ImportText(const std::string& text) {
    Write("model.rok", text);
    return ImportRok(*player, 0, "model.rok", FileBytes("model.rok"));
  }
};

// The edges name these points from 1 on, while this list and the expected corners count from 0.
// Coordinates of both signs are included so that the negated y can be told from an absolute value.
const std::vector<RokPoint> FOUR_POINTS = {{1, 5, 2}, {3, -1, 4}, {0.5f, 2, -3}, {7, 8, 9}};

// The position an imported point should have: (1, 5, 2) becomes (10, -50, 20).
Vec3 Expected(const RokPoint& p) { return {10 * p.x, -10 * p.y, 10 * p.z}; }

// One way of writing the edges of a face, together with the points its corners must come out as.
// The edges themselves count points from 1.
struct CornerCase {
  const char* name;
  std::vector<RokEdge> edges;
  std::vector<int> corners;  // expected 0-based point numbers
};

class RokCornerTest : public RokTest, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(RokCornerTest, CornersFollowTheSharedPoints) {
  const CornerCase& c = GetParam();
  // Starting from the valid triangle keeps the palette and the section layout acceptable; points,
  // edges and the face are then replaced.
  RokModel model = testing::MakeRokTriangle();
  model.points = FOUR_POINTS;
  model.edges = c.edges;
  std::vector<int32_t> edgeNumbers;
  // Edge numbers in a face count from 1, hence e + 1.
  for (size_t e = 0; e < c.edges.size(); ++e) edgeNumbers.push_back(static_cast<int32_t>(e + 1));
  model.faces = {{edgeNumbers}};
  ASSERT_TRUE(Import(model));
  const ModelRecord& r = Record();
  ASSERT_EQ(r.faceCount, 1);
  const Face& face = r.faces[0];
  ASSERT_EQ(face.cornerCount, c.corners.size());
  for (size_t k = 0; k < c.corners.size(); ++k) {
    // Corners get fresh entries in order, so the vertex number says nothing about which point was
    // chosen. The positions compared below are what shows it.
    EXPECT_EQ(face.corners[k].vertex, k);
    EXPECT_EQ(face.corners[k].color, k);
    EXPECT_EQ(face.corners[k].uv, 0);
    EXPECT_EQ(face.corners[k].normal, 0);
    Vec3 want = Expected(FOUR_POINTS[c.corners[k]]);
    EXPECT_FLOAT_EQ(r.positions[k].x, want.x) << "corner " << k;
    EXPECT_FLOAT_EQ(r.positions[k].y, want.y) << "corner " << k;
    EXPECT_FLOAT_EQ(r.positions[k].z, want.z) << "corner " << k;
  }
}

// A corner is the point two neighbouring edges share, whichever way each is written. In
// FirstEdgeReversed, {2, 1} and {2, 3} share point 2, so the face starts at the other end of the
// first edge, point 1, and goes on to 2 and 3. The expected corners are thus the same for each
// triangle.
INSTANTIATE_TEST_SUITE_P(
    Edges, RokCornerTest,
    ::testing::Values(CornerCase{"Triangle", {{1, 2}, {2, 3}, {3, 1}}, {0, 1, 2}},
                      CornerCase{"FirstEdgeReversed", {{2, 1}, {2, 3}, {3, 1}}, {0, 1, 2}},
                      CornerCase{"SecondEdgeReversed", {{1, 2}, {3, 2}, {3, 1}}, {0, 1, 2}},
                      CornerCase{"BothReversed", {{2, 1}, {3, 2}, {1, 3}}, {0, 1, 2}},
                      CornerCase{"Quad", {{1, 2}, {2, 3}, {3, 4}, {4, 1}}, {0, 1, 2, 3}},
                      CornerCase{"QuadThirdEdgeReversed", {{2, 1}, {3, 2}, {4, 3}, {1, 4}}, {0, 1, 2, 3}},
                      // The fourth edge is not used: the last corner is the far end of the third.
                      CornerCase{"QuadFourthEdgeIgnored", {{1, 2}, {2, 3}, {3, 4}, {2, 2}}, {0, 1, 2, 3}}),
    [](const ::testing::TestParamInfo<CornerCase>& info) { return std::string(info.param.name); });

TEST_F(RokTest, EveryFaceOwnsFourEntriesWithItsPaletteColour) {
  RokModel model = testing::MakeRokTriangle();
  model.points = FOUR_POINTS;
  // The quad takes edges 1, 2, 4 and 5 and so visits points 1, 2, 3 and 4. Edge 3 is the diagonal
  // that closes the triangle.
  model.edges = {{1, 2}, {2, 3}, {3, 1}, {3, 4}, {4, 1}};
  // A triangle in palette entry 0 (built-in grey), then a quad in entry 2.
  model.faces = {{{1, 2, 3}, 0}, {{1, 2, 4, 5}, 2}};
  // Entry 0 is built in, so number n in a face means the file's entry n - 1, and the quad's 2 is
  // palette[1]. The file's first entry is set to white to show that number 0 does not reach it.
  model.palette[1] = {10, 100, 200, 30, 120, 250};
  model.palette[0] = {255, 255, 255, 255, 255, 255};
  ASSERT_TRUE(Import(model));
  const ModelRecord& r = Record();
  ASSERT_EQ(r.faceCount, 2);
  // Each face reserves four entries even when it is a triangle, so two faces make 8 and the second
  // starts at entry 4.
  EXPECT_EQ(r.vertexCount, 8);
  EXPECT_EQ(r.colorCount, 8);
  EXPECT_EQ(r.uvCount, 1);
  EXPECT_EQ(r.faces[0].cornerCount, 3);
  EXPECT_EQ(r.faces[1].cornerCount, 4);
  EXPECT_EQ(r.faces[1].corners[0].vertex, 4);
  EXPECT_EQ(r.faces[1].corners[3].color, 7);
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(r.colors[k].r, 128.0f);
    EXPECT_FLOAT_EQ(r.colors[k].g, 128.0f);
    EXPECT_FLOAT_EQ(r.colors[k].b, 128.0f);
    EXPECT_FLOAT_EQ(r.colors[k].a, 255.0f);
  }
  // The unused fourth entries of a triangle stay zero.
  EXPECT_FLOAT_EQ(r.colors[3].a, 0.0f);
  for (int k = 4; k < 8; ++k) {
    // A palette entry holds two colours, and the result is their average: 10 + 30 = 40 for red,
    // divided by 2 * 255 = 510 and scaled to 255, gives 20. Green comes to 110 and blue to 225.
    EXPECT_FLOAT_EQ(r.colors[k].r, 40.0f / 510.0f * 255.0f);
    EXPECT_FLOAT_EQ(r.colors[k].g, 220.0f / 510.0f * 255.0f);
    EXPECT_FLOAT_EQ(r.colors[k].b, 450.0f / 510.0f * 255.0f);
    EXPECT_FLOAT_EQ(r.colors[k].a, 255.0f);
  }
  EXPECT_EQ(r.faces[1].group, 0);
  EXPECT_EQ(r.faces[1].used, 1);
}

// Channels at the ends of the int32 range average without wrapping around.
TEST_F(RokTest, PaletteChannelsAtTheIntegerLimitsAverageWithoutWrapping) {
  RokModel model = testing::MakeRokTriangle();
  // Palette number 1 is the first entry of the file, palette[0], since 0 is the built-in grey.
  model.faces[0].palette = 1;
  model.palette[0] = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, -1};
  ASSERT_TRUE(Import(model));
  const ModelRecord& r = Record();
  // Added in 32 bits, the two largest values would wrap to -2 and the two smallest to 0. The sum
  // must be formed in a wider type. The results also show that channels are not clamped to 0 to
  // 255.
  EXPECT_FLOAT_EQ(r.colors[0].r, 4294967294.0f / 510.0f * 255.0f);
  EXPECT_FLOAT_EQ(r.colors[0].g, -4294967296.0f / 510.0f * 255.0f);
  EXPECT_FLOAT_EQ(r.colors[0].b, 2147483646.0f / 510.0f * 255.0f);
}

TEST_F(RokTest, ModelIsFlatDoubleSidedWithVertexColoursAndNoNormals) {
  ASSERT_TRUE(Import(testing::MakeRokTriangle(), "shape.rok"));
  const ModelRecord& r = Record();
  EXPECT_STREQ(r.fileName, "shape.rok");
  EXPECT_EQ(r.groupCount, 1);
  EXPECT_EQ(r.groups[0].doubleSided, 1);
  EXPECT_EQ(r.groups[0].displayMode, 3);
  // The double-sided setting belongs to the single group in use; the next one keeps its default.
  EXPECT_EQ(r.groups[1].doubleSided, 0);
  EXPECT_EQ(r.useVertexColors, 1);
  EXPECT_EQ(r.drawModeChanged, 1);
  EXPECT_FLOAT_EQ(r.faces[0].normal.z, 0.0f);
  EXPECT_FLOAT_EQ(r.vertexNormals[0].z, 0.0f);
  EXPECT_FLOAT_EQ(r.positions[2].y, -10.0f);
}

TEST_F(RokTest, LineEndsOfEveryKindAreRead) {
  // Two different end characters in a row count as one line end, in either order. Two equal ones
  // count as two, as the next test shows.
  for (const char* lineEnd : {"\r\n", "\n", "\r", "\n\r"}) {
    RokModel model = testing::MakeRokTriangle();
    model.lineEnd = lineEnd;
    EXPECT_TRUE(Import(model)) << "line end " << ::testing::PrintToString(std::string(lineEnd));
    EXPECT_EQ(Record().faceCount, 1);
  }
}

TEST_F(RokTest, TwoEqualLineEndsMakeAnEmptyLine) {
  // An empty line inside a point record shifts the record, so the next point number is wrong.
  std::vector<std::string> lines = testing::RokLines(testing::MakeRokTriangle());
  std::string text;
  // The line LINE0 alone gets a second line feed. Single line feeds are accepted in the test
  // above, so the extra one is what the refusal depends on.
  for (const std::string& line : lines) text += line + (line == "LINE0" ? "\n\n" : "\n");
  EXPECT_FALSE(ImportText(text));
}

TEST_F(RokTest, LongLinesAreReadInPiecesOfNineteen) {
  std::vector<std::string> lines = testing::RokLines(testing::MakeRokTriangle());
  // The y value of point 3 is "1": 19 characters still make one line...
  auto y3 = lines.begin() + 2 + 2 * 8 + 6;
  // Two lines come before the points, each point record takes eight lines, and y is six lines into
  // its record: 2 + 2 * 8 + 6. The assertion stops the test if the writer's layout changes, before
  // a wrong line is overwritten.
  ASSERT_EQ(*y3, "1");
  *y3 = "1.00000000000000000";
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  ASSERT_TRUE(ImportText(text));
  // The longer text still means 1, so y comes out as -10 if the line was read in one piece.
  EXPECT_FLOAT_EQ(Record().positions[2].y, -10.0f);
  // ...while 20 characters continue as a further line, which breaks the layout.
  *y3 = "1.000000000000000000";
  text.clear();
  for (const std::string& line : lines) text += line + "\r\n";
  // The twentieth character becomes a line of its own, and the lines after it are then read one
  // place too late.
  EXPECT_FALSE(ImportText(text));
  testing::ExpectEmptyFullCapacityModel(Record());
}

// A name for the test and a function that spoils one aspect of a good model. A plain function
// pointer is enough, since the lambdas below capture nothing.
struct RefusalCase {
  const char* name;
  void (*damage)(RokModel& model);
};

class RokRefusalTest : public RokTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RokRefusalTest, FileBreakingTheLayoutLeavesTheEmptyModel) {
  RokModel model = testing::MakeRokTriangle();
  // The triangle grows by a point, two edges and a quad. That gives 4 points, 5 edges and 2 faces,
  // so the cases can damage a second face or a fourth edge.
  model.points.push_back({5, 5, 5});
  model.edges.push_back({3, 4});
  model.edges.push_back({4, 1});
  model.faces.push_back({{1, 2, 4, 5}});
  // The undamaged model must be accepted first. This proves that the damage causes the refusal,
  // and it fills the slot so that the refusal has something to clear.
  ASSERT_TRUE(Import(model));
  GetParam().damage(model);
  EXPECT_FALSE(Import(model));
  testing::ExpectEmptyFullCapacityModel(Record());
}

// Compares whole lines, so a marker is dropped only where it stands alone. A marker that matched
// nothing would leave the text valid, and the test expecting a refusal would fail.
std::string WithoutLine(const RokModel& model, const std::string& marker) {
  std::string text;
  for (const std::string& line : testing::RokLines(model)) {
    if (line != marker) text += line + "\r\n";
  }
  return text;
}

// The numbers sit just outside the limits of the model built above: point 5 of 4, edge 6 of 5. The
// file must hold exactly 13 palette entries, which with the built-in one makes 0 to 13 valid and
// 14 the first number refused.
INSTANTIATE_TEST_SUITE_P(
    Layout, RokRefusalTest,
    ::testing::Values(RefusalCase{"EdgeBeyondPoints", [](RokModel& m) { m.edges[1].b = 5; }},
                      RefusalCase{"EdgePointZero", [](RokModel& m) { m.edges[0].a = 0; }},
                      RefusalCase{"NoEdges",
                                  [](RokModel& m) {
                                    m.edges.clear();
                                    // The faces go as well, since they would otherwise name edges
                                    // that no longer exist.
                                    m.faces.clear();
                                  }},
                      RefusalCase{"CornerCountFive", [](RokModel& m) { m.faces[1].cornerCount = 5; }},
                      RefusalCase{"CornerCountTwo", [](RokModel& m) { m.faces[0].cornerCount = 2; }},
                      RefusalCase{"PaletteIndex14", [](RokModel& m) { m.faces[0].palette = 14; }},
                      RefusalCase{"PaletteIndexNegative", [](RokModel& m) { m.faces[0].palette = -1; }},
                      RefusalCase{"FaceNumberSkipped", [](RokModel& m) { m.faces[1].number = 3; }},
                      RefusalCase{"EdgeNumberBeyondEdges", [](RokModel& m) { m.faces[1].edges[3] = 6; }},
                      RefusalCase{"EdgeNumberZero", [](RokModel& m) { m.faces[0].edges[0] = 0; }},
                      RefusalCase{"NoFaces", [](RokModel& m) { m.faces.clear(); }},
                      RefusalCase{"PaletteSizeLine12", [](RokModel& m) { m.paletteSize = 12; }},
                      RefusalCase{"TwelvePaletteEntries", [](RokModel& m) { m.palette.pop_back(); }},
                      RefusalCase{"FourteenPaletteEntries", [](RokModel& m) { m.palette.push_back({}); }},
                      RefusalCase{"NoPoints", [](RokModel& m) { m.points.clear(); }}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(RokTest, MissingSectionMarkersRefuseTheFile) {
  RokModel model = testing::MakeRokTriangle();
  // One marker is left out at a time and the rest of the text stays valid, so each of the six is
  // shown to be required by itself.
  for (const char* marker : {"POINT", "LINE0", "FACE0", "END00", "PALC0", "ENDP0"}) {
    EXPECT_FALSE(ImportText(WithoutLine(model, marker))) << marker;
    testing::ExpectEmptyFullCapacityModel(Record());
  }
}

TEST_F(RokTest, PointNumbersMustRunWithoutGaps) {
  std::vector<std::string> lines = testing::RokLines(testing::MakeRokTriangle());
  // Skips the two lines before the points and the eight lines of the first record; a record begins
  // with its point number. Changed to 3, the numbers run 1, 3, 3.
  auto second = lines.begin() + 2 + 8;
  ASSERT_EQ(*second, "2");
  *second = "3";
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  EXPECT_FALSE(ImportText(text));
}

// A file that cannot be read never reaches the importer: the load fails before it.
TEST_F(RokTest, MissingFileGivesFalse) { EXPECT_FALSE(LoadModelFile(*player, 0, "absent.rok")); }

}  // namespace
}  // namespace kq
