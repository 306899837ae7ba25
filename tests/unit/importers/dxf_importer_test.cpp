// The DXF importer: 3DFACE corners in the order P3 P2 P1 P4, the flat double-sided group, codes with
// indentation or other codes before them, and the files it refuses.
#include "importers/dxf_importer.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "support/dxf_writer.h"
#include "unit/importers/importer_test_fixture.h"

namespace kq {
namespace {

using testing::DxfPair;
using testing::DxfPoint;

struct DxfTest : testing::ImporterTest {
  bool Import(const std::vector<DxfPair>& entities, const testing::DxfStyle& style = {}) {
    return ImportText(testing::WriteDxf(entities, style));
  }
  bool ImportText(const std::string& text) {
    Write("model.dxf", text);
    return ImportDxf(*player, 0, "model.dxf", FileBytes("model.dxf"));
  }
};

const std::array<DxfPoint, 4> QUAD = {{{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0.5f}}};
const std::array<DxfPoint, 4> SECOND = {{{10, 11, 12}, {13, 14, 15}, {16, 17, 18}, {19, 20, 21}}};

std::vector<DxfPair> TwoFaces() {
  std::vector<DxfPair> pairs = testing::Dxf3dFace(QUAD);
  std::vector<DxfPair> second = testing::Dxf3dFace(SECOND);
  pairs.insert(pairs.end(), second.begin(), second.end());
  return pairs;
}

void ExpectCornersP3P2P1P4(const ModelRecord& r, int face, const std::array<DxfPoint, 4>& points) {
  const int order[4] = {2, 1, 0, 3};
  for (int k = 0; k < 4; ++k) {
    const FaceCorner& corner = r.faces[face].corners[k];
    EXPECT_EQ(corner.vertex, 4 * face + k);
    EXPECT_EQ(corner.color, 0);
    EXPECT_EQ(corner.uv, 0);
    EXPECT_EQ(corner.normal, 0);
    const Vec3& p = r.positions[corner.vertex];
    EXPECT_FLOAT_EQ(p.x, points[order[k]][0]) << "face " << face << " corner " << k;
    EXPECT_FLOAT_EQ(p.y, points[order[k]][1]) << "face " << face << " corner " << k;
    EXPECT_FLOAT_EQ(p.z, points[order[k]][2]) << "face " << face << " corner " << k;
  }
}

TEST_F(DxfTest, EachFaceTakesItsPointsInTheOrderP3P2P1P4) {
  ASSERT_TRUE(Import(TwoFaces()));
  const ModelRecord& r = Record();
  EXPECT_STREQ(r.fileName, "model.dxf");
  ASSERT_EQ(r.faceCount, 2);
  EXPECT_EQ(r.vertexCount, 8);
  for (int f = 0; f < 2; ++f) {
    EXPECT_EQ(r.faces[f].used, 1);
    EXPECT_EQ(r.faces[f].cornerCount, 4);
    EXPECT_EQ(r.faces[f].group, 0);
  }
  ExpectCornersP3P2P1P4(r, 0, QUAD);
  ExpectCornersP3P2P1P4(r, 1, SECOND);
  // P3 P2 P1 of this quad wind clockwise seen from -z: the normal points to -z.
  EXPECT_NEAR(r.faces[0].normal.z, -1.0f, 1e-5f);
}

TEST_F(DxfTest, GroupZeroIsGreyFlatAndDoubleSided) {
  ASSERT_TRUE(Import(TwoFaces()));
  const ModelRecord& r = Record();
  EXPECT_EQ(r.groupCount, 1);
  EXPECT_FLOAT_EQ(r.groups[0].color[0], 200);
  EXPECT_FLOAT_EQ(r.groups[0].color[3], 255);
  EXPECT_EQ(r.groups[0].displayMode, 3);
  EXPECT_EQ(r.groups[0].doubleSided, 1);
  EXPECT_EQ(r.colorCount, 1);
  EXPECT_FLOAT_EQ(r.colors[0].g, 255);
  EXPECT_EQ(r.uvCount, 1);
  EXPECT_EQ(r.drawModeChanged, 1);
}

TEST_F(DxfTest, IndentedCodesAndLineFeedsAreRead) {
  testing::DxfStyle style;
  style.indentCodes = true;
  style.lineEnd = "\n";
  ASSERT_TRUE(Import(TwoFaces(), style));
  EXPECT_EQ(Record().faceCount, 2);
  ExpectCornersP3P2P1P4(Record(), 1, SECOND);
  // Tabs and blank lines between the lines are passed over too.
  std::string text = testing::WriteDxf(TwoFaces());
  size_t at = text.find("\r\n10\r\n");
  text.replace(at, 6, "\r\n\t10 \r\n\r\n   \r\n");
  ASSERT_TRUE(ImportText(text));
  ExpectCornersP3P2P1P4(Record(), 0, QUAD);
}

// The lines of `text` with runs of blanks put anywhere in them (before, inside, after the text, some
// longer than a whole line), empty and blank lines between them, and each line end one of the four.
std::string Scattered(const std::string& text, std::mt19937& random) {
  const char* ENDS[] = {"\r\n", "\n", "\r", "\n\r"};
  auto blanks = [&random]() {
    std::string run;
    const int length = random() % 3 == 0 ? static_cast<int>(random() % 40) : static_cast<int>(random() % 3);
    for (int i = 0; i < length; ++i) run += random() % 2 ? ' ' : '\t';
    return run;
  };
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    std::string spread = blanks();
    for (char c : line) {
      spread += c;
      if (random() % 4 == 0) spread += blanks();
    }
    out += spread + ENDS[random() % 4];
    if (random() % 8 == 0) out += blanks() + ENDS[random() % 2 + 1];
    start = end + 2;
  }
  return out;
}

TEST_F(DxfTest, BlanksAnywhereInALineAndEveryLineEndReadAsTheCleanFile) {
  std::vector<DxfPair> pairs = TwoFaces();
  pairs[6].value = "-123.4567890123";  // P2.y, 15 characters: with blanks it crosses 16-byte runs
  std::mt19937 random(1225);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string text = Scattered(testing::WriteDxf(pairs), random);
    // Whatever the bytes after the last line end, the file may end right after any of its lines.
    if (round % 2 == 1) text += "  \t ";
    ASSERT_TRUE(ImportText(text));
    const ModelRecord& r = Record();
    ASSERT_EQ(r.faceCount, 2);
    ExpectCornersP3P2P1P4(r, 1, SECOND);
    EXPECT_FLOAT_EQ(r.positions[1].y, -123.4567890123f);
  }
}

TEST_F(DxfTest, CodesBeforeTheFirstCoordinateArePassedOver) {
  std::vector<DxfPair> pairs = testing::Dxf3dFace(QUAD, "");
  pairs.insert(pairs.begin() + 1, {{"5", "1F"}, {"100", "AcDbEntity"}, {"8", "Layer"}, {"62", "3"}});
  ASSERT_TRUE(Import(pairs));
  ExpectCornersP3P2P1P4(Record(), 0, QUAD);
}

TEST_F(DxfTest, CodesOutOfOrderRefuseTheWholeFile) {
  for (size_t swapAt : {0u, 5u, 10u}) {
    std::vector<DxfPair> pairs = TwoFaces();
    // Pairs of the second face: 0 3DFACE, 8, then 10, 20, 30, 11, ...
    size_t first = 14 + 2 + swapAt;
    std::swap(pairs[first], pairs[first + 1]);
    EXPECT_FALSE(Import(pairs)) << swapAt;
    testing::ExpectEmptyFullCapacityModel(Record());
  }
  // A code that is not the one expected (an extra one in the middle) refuses it as well.
  std::vector<DxfPair> pairs = TwoFaces();
  pairs.insert(pairs.begin() + 6, DxfPair{"62", "1"});
  EXPECT_FALSE(Import(pairs));
}

TEST_F(DxfTest, FileWithoutFacesOrWithAnIncompleteOneIsRefused) {
  EXPECT_FALSE(Import({{"0", "LINE"}, {"10", "0"}, {"20", "0"}}));
  testing::ExpectEmptyFullCapacityModel(Record());
  std::vector<DxfPair> cut = testing::Dxf3dFace(QUAD);
  cut.resize(cut.size() - 3);
  EXPECT_FALSE(Import(cut));
  testing::ExpectEmptyFullCapacityModel(Record());
  // A 3DFACE with no "10" after it, at the end or before a complete one.
  EXPECT_FALSE(ImportText("0\n3DFACE\n8\n0\n0\nEOF\n"));
  std::vector<DxfPair> lacking = {{"0", "3DFACE"}, {"8", "0"}};
  std::vector<DxfPair> complete = testing::Dxf3dFace(QUAD);
  lacking.insert(lacking.end(), complete.begin(), complete.end());
  EXPECT_FALSE(Import(lacking));
  testing::ExpectEmptyFullCapacityModel(Record());
  // A file that cannot be read never reaches the importer: the load fails before it.
  EXPECT_FALSE(LoadModelFile(*player, 0, "absent.dxf"));
}

TEST_F(DxfTest, LongValueLinesAreParsedFromTheirFirst19Characters) {
  std::vector<DxfPair> pairs = testing::Dxf3dFace(QUAD);
  pairs[2].value = "0.30000000000000004";              // 19 characters
  pairs[3].value = "-0.3000000000000000444089209850";  // longer: its tail is not a further line
  pairs[4].value = "1234567890123456789012";           // the first 19 digits give the value
  ASSERT_TRUE(Import(pairs));
  const ModelRecord& r = Record();
  EXPECT_FLOAT_EQ(r.positions[2].x, 0.3f);
  EXPECT_FLOAT_EQ(r.positions[2].y, -0.3f);
  EXPECT_FLOAT_EQ(r.positions[2].z, 1234567890123456789.0f);
  // A code line whose text runs past 19 characters is not a code, even if it starts like one.
  pairs[1] = {"1", "x2345678901234567893DFACE"};
  ASSERT_TRUE(Import(pairs));
  EXPECT_EQ(Record().faceCount, 1);
}

TEST_F(DxfTest, MoreFacesThanTheRecordHoldsAreCut) {
  std::vector<DxfPair> pairs;
  for (int i = 0; i < MAX_FACES + 5; ++i) {
    std::vector<DxfPair> face = testing::Dxf3dFace(QUAD, "");
    pairs.insert(pairs.end(), face.begin(), face.end());
  }
  ASSERT_TRUE(Import(pairs));
  EXPECT_EQ(Record().faceCount, MAX_FACES);
  EXPECT_EQ(Record().vertexCount, MAX_VERTICES);
  testing::ExpectIndicesInside(Record());
}

}  // namespace
}  // namespace kq
