// The LWO importer: points, polygons and surface colours of the LWOB form and of layered objects,
// groups shared by equal colours, polygons of more than four corners, and the chunk walk over
// damaged or other forms.
#include "importers/lwo_importer.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "support/lwo_writer.h"
#include "unit/importers/importer_test_fixture.h"

namespace kq {
namespace {

using testing::LwoModel;
using testing::LwoPolygon;
using testing::LwoSurface;

// Builds LWO files in memory, writes them to the fixture folder, reads them back and imports them
// into slot 0, where the tests compare the record with the model. Tests that a model can describe
// go through Import; those that need their own chunk order, lengths or damage assemble bytes and
// call ImportBytes. Both return the importer's verdict, so a refusal can be tested as well as a
// load. The slot is shared by all imports of a test, so one that compares two loads has to copy
// the first before starting the second.
struct LwoTest : testing::ImporterTest {
  bool Import(const LwoModel& model) { return ImportBytes(testing::WriteLwo(model)); }
  bool ImportBytes(const std::vector<uint8_t>& bytes) {
    Write("model.lwo", bytes);
    return ImportLwo(*player, 0, "model.lwo", FileBytes("model.lwo"));
  }
};

TEST_F(LwoTest, CubeOfOneSurfaceIsScaledByTenInItsColour) {
  LwoModel model = testing::MakeLwoCube();
  ASSERT_TRUE(Import(model));
  const ModelRecord& r = Record();
  EXPECT_STREQ(r.fileName, "model.lwo");
  ASSERT_EQ(r.vertexCount, 8);
  for (int i = 0; i < 8; ++i) {
    // File coordinates are multiplied by ten on import, so a point at 1 lands at 10.
    EXPECT_FLOAT_EQ(r.positions[i].x, 10 * model.points[i][0]);
    EXPECT_FLOAT_EQ(r.positions[i].y, 10 * model.points[i][1]);
    EXPECT_FLOAT_EQ(r.positions[i].z, 10 * model.points[i][2]);
  }
  ASSERT_EQ(r.faceCount, 6);
  EXPECT_EQ(r.colorCount, 6);
  for (int f = 0; f < 6; ++f) {
    const Face& face = r.faces[f];
    EXPECT_EQ(face.used, 1);
    EXPECT_EQ(face.cornerCount, 4);
    EXPECT_EQ(face.group, 0);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(face.corners[k].vertex, model.polygons[f].points[k]);
      // Each face has a colour entry of its own, even where all share one surface, so the colour
      // index is the face index and six faces make six entries.
      EXPECT_EQ(face.corners[k].color, f);
    }
    EXPECT_FLOAT_EQ(r.colors[f].r, 200);
    EXPECT_FLOAT_EQ(r.colors[f].g, 100);
    EXPECT_FLOAT_EQ(r.colors[f].b, 50);
    EXPECT_FLOAT_EQ(r.colors[f].a, 255);
    const Vec3& n = face.normal;
    // The squared length must be 1, which checks that the normal is normalised without fixing
    // which way it points.
    EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f);
  }
  EXPECT_EQ(r.groupCount, 1);
  EXPECT_FLOAT_EQ(r.groups[0].color[0], 200);
  EXPECT_FLOAT_EQ(r.groups[0].color[1], 100);
  EXPECT_FLOAT_EQ(r.groups[0].color[2], 50);
  EXPECT_FLOAT_EQ(r.groups[0].color[3], 255);
  EXPECT_EQ(r.useVertexColors, 0);
  EXPECT_FLOAT_EQ(r.modelColor[0], 255);
  EXPECT_EQ(r.drawModeChanged, 1);
}

TEST_F(LwoTest, SurfacesOfEqualColourShareTheLastGroup) {
  LwoModel model = testing::MakeLwoCube();
  model.surfaces = {{"A", std::array<uint8_t, 3>{10, 20, 30}},
                    {"B", std::array<uint8_t, 3>{90, 90, 90}},
                    {"C", std::array<uint8_t, 3>{10, 20, 30}}};
  const int surfaces[6] = {1, 2, 3, 1, 2, 3};
  for (int f = 0; f < 6; ++f) model.polygons[f].surface = static_cast<int16_t>(surfaces[f]);
  ASSERT_TRUE(Import(model));
  const ModelRecord& r = Record();
  EXPECT_EQ(r.groupCount, 3);
  // Surface numbers count from one and groups from zero. Surface 1 would be group 0, but its
  // colour equals that of surface 3, so its faces move to group 2; surface 2 keeps group 1. Group
  // 0 stays in the count of three although no face uses it.
  const int groups[6] = {2, 1, 2, 2, 1, 2};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(r.faces[f].group, groups[f]) << "face " << f;
  EXPECT_FLOAT_EQ(r.groups[1].color[0], 90);
  EXPECT_FLOAT_EQ(r.colors[1].r, 90);
}

TEST_F(LwoTest, SurfacesWithoutColourAreGrey) {
  LwoModel model = testing::MakeLwoCube();
  // With no colour given, both surfaces fall back to 128 in each channel checked here, which also
  // makes their colours equal.
  model.surfaces = {{"A", std::nullopt}, {"B", std::nullopt}};
  model.polygons[5].surface = 2;
  ASSERT_TRUE(Import(model));
  const ModelRecord& r = Record();
  EXPECT_FLOAT_EQ(r.groups[0].color[0], 128);
  EXPECT_FLOAT_EQ(r.groups[1].color[2], 128);
  EXPECT_FLOAT_EQ(r.colors[5].g, 128);
  // Both grey: every face goes to the last grey group.
  EXPECT_EQ(r.faces[0].group, 1);
}

TEST_F(LwoTest, SurfaceDefinitionsMatchByNameOrTakeTheNextSurface) {
  LwoModel model = testing::MakeLwoCube();
  model.surfaces = {{"A", {}}, {"B", {}}, {"C", {}}};
  std::vector<std::vector<uint8_t>> chunks;
  std::vector<uint8_t> names;
  // Each name is one letter and its terminating zero, two bytes in all, so the even length that
  // LWO names need is reached without a padding byte.
  for (const char* name : {"A", "B", "C"}) {
    names.push_back(static_cast<uint8_t>(name[0]));
    names.push_back(0);
  }
  chunks.push_back(testing::LwoChunk("SRFS", names));
  chunks.push_back(testing::LwoChunk("PNTS", testing::LwoPointData(model.points)));
  chunks.push_back(testing::LwoChunk("POLS", testing::LwoPolygonData(model.polygons)));
  // "B" is defined by name; the unknown name after it colours the surface after B.
  chunks.push_back(
      testing::LwoChunk("SURF", testing::LwoSurfaceData({"B", std::array<uint8_t, 3>{1, 2, 3}})));
  chunks.push_back(
      testing::LwoChunk("SURF", testing::LwoSurfaceData({"zz", std::array<uint8_t, 3>{4, 5, 6}})));
  ASSERT_TRUE(ImportBytes(testing::LwoForm("LWOB", chunks)));
  const ModelRecord& r = Record();
  // No definition reaches "A", so it keeps the default grey. "B" takes its colour by name, and
  // "zz", which matches nothing, falls to "C", the surface after the last one defined.
  EXPECT_FLOAT_EQ(r.groups[0].color[0], 128);
  EXPECT_FLOAT_EQ(r.groups[1].color[0], 1);
  EXPECT_FLOAT_EQ(r.groups[2].color[0], 4);
}

// A polygon's corner count and the point numbers expected in each face it is split into. Each
// piece starts at corner 0 and reuses the last corner of the piece before it, adding up to two new
// ones: seven corners give 0 1 2 3, then 0 3 4 5, then the triangle 0 5 6.
struct FanCase {
  int corners;
  std::vector<std::vector<uint16_t>> pieces;
};

class LwoFanTest : public LwoTest, public ::testing::WithParamInterface<FanCase> {};

TEST_P(LwoFanTest, PolygonsOfMoreThanFourCornersBecomeAFan) {
  const FanCase& c = GetParam();
  LwoModel model;
  model.surfaces = {{"S", std::array<uint8_t, 3>{1, 2, 3}}};
  LwoPolygon polygon;
  for (int i = 0; i < c.corners; ++i) {
    // The points lie on the curve y = x * x, where no three are in line, so no piece of the fan
    // collapses to zero area.
    model.points.push_back({static_cast<float>(i), static_cast<float>(i * i), 0.0f});
    polygon.points.push_back(static_cast<uint16_t>(i));
  }
  // The triangle after the large polygon shows that reading goes on at the right place and that
  // later faces are stored behind all the pieces.
  model.polygons = {polygon, {{0, 1, 2}, 1, {}}};
  ASSERT_TRUE(Import(model));
  const ModelRecord& r = Record();
  ASSERT_EQ(r.faceCount, static_cast<int>(c.pieces.size()) + 1);
  for (size_t f = 0; f < c.pieces.size(); ++f) {
    ASSERT_EQ(r.faces[f].cornerCount, c.pieces[f].size()) << "piece " << f;
    for (size_t k = 0; k < c.pieces[f].size(); ++k) EXPECT_EQ(r.faces[f].corners[k].vertex, c.pieces[f][k]);
    // Each piece gets its own colour entry, as an ordinary face does, so the first corner's colour
    // index equals the piece's number.
    EXPECT_EQ(r.faces[f].corners[0].color, f);
  }
  EXPECT_EQ(r.faces[c.pieces.size()].cornerCount, 3);
  EXPECT_EQ(r.colorCount, r.faceCount);
}

INSTANTIATE_TEST_SUITE_P(Corners, LwoFanTest,
                         ::testing::Values(FanCase{4, {{0, 1, 2, 3}}}, FanCase{5, {{0, 1, 2, 3}, {0, 3, 4}}},
                                           FanCase{6, {{0, 1, 2, 3}, {0, 3, 4, 5}}},
                                           FanCase{7, {{0, 1, 2, 3}, {0, 3, 4, 5}, {0, 5, 6}}}),
                         [](const ::testing::TestParamInfo<FanCase>& info) {
                           return "Corners" + std::to_string(info.param.corners);
                         });

TEST_F(LwoTest, PointsAndLinesAreKeptAndBadPolygonsLeftOut) {
  LwoModel model = testing::MakeLwoCube();
  model.polygons = {{{0}, 1, {}},        // a point: kept, never drawn
                    {{0, 1, 8}, 1, {}},  // point 8 does not exist
                    {{0, 1, 2}, 7, {}},  // surface 7 does not exist: the first surface
                    {{}, 1, {}},         // no corners at all
                    {{1, 2}, 0, {}}};    // surface 0: the first surface
  ASSERT_TRUE(Import(model));
  const ModelRecord& r = Record();
  // Five polygons go in and three faces come out. The cube's points are 0 to 7, so the polygon
  // naming point 8 is dropped, as is the empty one; the triangle therefore becomes face 1 and the
  // line face 2.
  ASSERT_EQ(r.faceCount, 3);
  EXPECT_EQ(r.faces[0].cornerCount, 1);
  EXPECT_EQ(r.faces[1].cornerCount, 3);
  EXPECT_FLOAT_EQ(r.colors[1].r, 200);
  EXPECT_EQ(r.faces[2].cornerCount, 2);
  testing::ExpectIndicesInside(r);
}

TEST_F(LwoTest, DetailPolygonsFollowTheirParentAsOrdinaryPolygons) {
  LwoModel model = testing::MakeLwoCube();
  model.surfaces.push_back({"Detail", std::array<uint8_t, 3>{9, 9, 9}});
  model.polygons.resize(2);
  // The expected face order is polygon 0, its two details, then polygon 1, so polygon 1 moves from
  // face 1 to face 3. The details carry surface 2 and go to group 1, while their parent stays in
  // group 0.
  model.polygons[0].details = {{{0, 1, 2}, 2, {}}, {{0, 2, 3}, 2, {}}};
  ASSERT_TRUE(Import(model));
  const ModelRecord& r = Record();
  ASSERT_EQ(r.faceCount, 4);
  EXPECT_EQ(r.faces[0].group, 0);
  EXPECT_FLOAT_EQ(r.colors[0].r, 200);
  EXPECT_EQ(r.faces[1].group, 1);
  EXPECT_EQ(r.faces[2].corners[2].vertex, 3);
  EXPECT_EQ(r.faces[3].cornerCount, 4);
  EXPECT_EQ(r.faces[3].group, 0);
}

TEST_F(LwoTest, MissingEssentialChunksRefuseTheFile) {
  for (int missing = 0; missing < 3; ++missing) {
    LwoModel model = testing::MakeLwoCube();
    // One essential chunk is left out per pass: the points, then the surface names, then the
    // polygons.
    model.writePoints = missing != 0;
    model.writeSurfaceNames = missing != 1;
    model.writePolygons = missing != 2;
    EXPECT_FALSE(Import(model)) << missing;
    testing::ExpectEmptyFullCapacityModel(Record());
  }
}

// What a loaded record holds of an LWO file, for comparing two loads.
struct LoadedLwo {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
  std::vector<Color4> colors;
  std::vector<std::array<float, 4>> groupColours;
};

// Copies the live part of each array, up to its count, and leaves out the unused capacity behind
// it. The copy is needed because Record() returns a reference into the slot, which the next import
// fills anew.
LoadedLwo Snapshot(const ModelRecord& r) {
  LoadedLwo out;
  out.positions.assign(r.positions.begin(), r.positions.begin() + r.vertexCount);
  out.faces.assign(r.faces.begin(), r.faces.begin() + r.faceCount);
  out.colors.assign(r.colors.begin(), r.colors.begin() + r.colorCount);
  for (int g = 0; g < r.groupCount; ++g) {
    out.groupColours.push_back(
        {r.groups[g].color[0], r.groups[g].color[1], r.groups[g].color[2], r.groups[g].color[3]});
  }
  return out;
}

void ExpectSameLoad(const LoadedLwo& expected, const LoadedLwo& actual) {
  // Sizes are asserted before the loops, since a mismatch would otherwise index past the shorter
  // vector.
  ASSERT_EQ(expected.positions.size(), actual.positions.size());
  for (size_t i = 0; i < expected.positions.size(); ++i) {
    // Exact equality is meant here, with no tolerance: the same coordinates put through the same
    // arithmetic must give the same floats.
    EXPECT_EQ(expected.positions[i].x, actual.positions[i].x) << i;
    EXPECT_EQ(expected.positions[i].y, actual.positions[i].y) << i;
    EXPECT_EQ(expected.positions[i].z, actual.positions[i].z) << i;
  }
  ASSERT_EQ(expected.faces.size(), actual.faces.size());
  for (size_t f = 0; f < expected.faces.size(); ++f) {
    EXPECT_EQ(expected.faces[f].cornerCount, actual.faces[f].cornerCount) << f;
    EXPECT_EQ(expected.faces[f].group, actual.faces[f].group) << f;
    // The loop covers all corner places, not just cornerCount, so the unused corners of a face
    // must match as well.
    for (int k = 0; k < MAX_FACE_CORNERS; ++k) {
      EXPECT_EQ(expected.faces[f].corners[k].vertex, actual.faces[f].corners[k].vertex) << f;
      EXPECT_EQ(expected.faces[f].corners[k].color, actual.faces[f].corners[k].color) << f;
    }
    EXPECT_EQ(expected.faces[f].normal.x, actual.faces[f].normal.x) << f;
    EXPECT_EQ(expected.faces[f].normal.y, actual.faces[f].normal.y) << f;
    EXPECT_EQ(expected.faces[f].normal.z, actual.faces[f].normal.z) << f;
  }
  ASSERT_EQ(expected.colors.size(), actual.colors.size());
  for (size_t c = 0; c < expected.colors.size(); ++c)
    EXPECT_EQ(expected.colors[c].r, actual.colors[c].r) << c;
  EXPECT_EQ(expected.groupColours, actual.groupColours);
}

struct FormCase {
  const char* form;
  bool read;
};

// GoogleTest finds this function through the argument's namespace and prints the form's name for a
// parameter; without it the output would be the raw bytes of the struct.
void PrintTo(const FormCase& c, std::ostream* out) { *out << c.form; }

class LwoFormTest : public LwoTest, public ::testing::WithParamInterface<FormCase> {};

// Layered objects carry the chunks of the LWOB form and load alike; the later forms lay their
// chunks out differently and are refused.
TEST_P(LwoFormTest, LwobAndLayeredObjectsAreReadOtherFormsRefused) {
  const FormCase& c = GetParam();
  LwoModel model = testing::MakeLwoCube();
  model.surfaces.push_back({"Second", std::array<uint8_t, 3>{1, 2, 3}});
  model.polygons[4].surface = 2;
  ASSERT_TRUE(Import(model));
  // The snapshot has to be taken before the second import, which goes into the same slot.
  const LoadedLwo lwob = Snapshot(Record());

  // Only the form type changes between the two loads, so a difference in the result can come from
  // nothing else in the model.
  model.formType = c.form;
  EXPECT_EQ(c.read, Import(model));
  if (c.read) {
    ExpectSameLoad(lwob, Snapshot(Record()));
  } else {
    // The slot held a full cube a moment ago, so this also shows that a refused file does not
    // leave the earlier model in place.
    testing::ExpectEmptyFullCapacityModel(Record());
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, LwoFormTest,
                         ::testing::Values(FormCase{"LWOB", true}, FormCase{"LWLO", true},
                                           FormCase{"LWO2", false}, FormCase{"LWO3", false},
                                           FormCase{"LXOB", false}, FormCase{"ILBM", false}),
                         [](const ::testing::TestParamInfo<FormCase>& info) {
                           return std::string(info.param.form);
                         });

TEST_F(LwoTest, FilesThatAreNoFormAreRefused) {
  std::vector<uint8_t> bytes = testing::WriteLwo(testing::MakeLwoCube());
  bytes[0] = 'X';
  EXPECT_FALSE(ImportBytes(bytes));
  // The right identifier alone is not enough: these four bytes end before the form's size and
  // type.
  EXPECT_FALSE(ImportBytes({'F', 'O', 'R', 'M'}));
  // A file that cannot be read never reaches the importer: the load fails before it.
  EXPECT_FALSE(LoadModelFile(*player, 0, "absent.lwo"));
}

// Each layer's polygons count their points from the layer's first point; the layers' points follow
// each other in the record.
TEST_F(LwoTest, LayeredObjectKeepsEveryLayer) {
  // Layers have to be told apart with and without their LAYR chunks, and both files must give the
  // same record.
  for (bool layerChunks : {true, false}) {
    SCOPED_TRACE(layerChunks ? "with LAYR chunks" : "without LAYR chunks");
    LwoModel model = testing::MakeLwoCube();
    model.formType = "LWLO";
    model.layered = layerChunks;
    model.surfaces.push_back({"Second", std::array<uint8_t, 3>{1, 2, 3}});
    testing::LwoLayer second;
    second.points = {{5, 0, 0}, {5, 1, 0}, {6, 1, 0}};
    second.polygons = {{{0, 1, 2}, 2, {}},   // the second layer's own three points
                       {{0, 1, 3}, 2, {}}};  // point 3 is not in the layer: left out
    model.moreLayers = {second};
    ASSERT_TRUE(Import(model));
    const ModelRecord& r = Record();
    // The cube's eight points and the three of the second layer make eleven. The second layer
    // starts at index 8, so its point 0 at x = 5 becomes position 8 at x = 50.
    ASSERT_EQ(r.vertexCount, 11);
    EXPECT_FLOAT_EQ(r.positions[0].x, 0);
    EXPECT_FLOAT_EQ(r.positions[8].x, 50);
    EXPECT_FLOAT_EQ(r.positions[10].y, 10);
    // Six cube faces and one from the second layer. Point 3 of the dropped triangle would be a
    // valid index in the whole record, so the limit tested must be the layer's own three points.
    ASSERT_EQ(r.faceCount, 7);
    for (int f = 0; f < 6; ++f) {
      for (int k = 0; k < 4; ++k) EXPECT_EQ(r.faces[f].corners[k].vertex, model.polygons[f].points[k]);
    }
    const Face& added = r.faces[6];
    ASSERT_EQ(added.cornerCount, 3);
    // The layer's points 0, 1 and 2 are moved up by the eight points before them.
    EXPECT_EQ(added.corners[0].vertex, 8);
    EXPECT_EQ(added.corners[1].vertex, 9);
    EXPECT_EQ(added.corners[2].vertex, 10);
    EXPECT_EQ(added.group, 1);
    EXPECT_FLOAT_EQ(r.colors[6].r, 1);
    testing::ExpectIndicesInside(r);
  }
}

// An LWOB file has one point table: a second "PNTS" replaces the first, and the polygons index the
// table wherever their chunk stands.
TEST_F(LwoTest, LwobPolygonsIndexItsOnePointTable) {
  LwoModel cube = testing::MakeLwoCube();
  std::vector<std::vector<uint8_t>> chunks;
  chunks.push_back(testing::LwoChunk("SRFS", std::vector<uint8_t>{'S', 0}));
  // This table holds two points while the cube's polygons name points up to 7, so faces would be
  // lost if they were checked against it rather than the later one.
  chunks.push_back(testing::LwoChunk("PNTS", testing::LwoPointData({{9, 9, 9}, {9, 9, 9}})));
  chunks.push_back(testing::LwoChunk("POLS", testing::LwoPolygonData(cube.polygons)));
  chunks.push_back(testing::LwoChunk("PNTS", testing::LwoPointData(cube.points)));
  ASSERT_TRUE(ImportBytes(testing::LwoForm("LWOB", chunks)));
  const ModelRecord& r = Record();
  ASSERT_EQ(r.vertexCount, 8);
  // A cube point at 1 gives 10; a point left over from the first table would give 90.
  EXPECT_FLOAT_EQ(r.positions[1].x, 10);
  EXPECT_EQ(r.faceCount, 6);
}

TEST_F(LwoTest, ChunkLengthsPastTheEndStopTheWalk) {
  std::vector<std::vector<uint8_t>> chunks;
  LwoModel cube = testing::MakeLwoCube();
  chunks.push_back(testing::LwoChunk("SRFS", std::vector<uint8_t>{'S', 0}));
  chunks.push_back(testing::LwoChunk("PNTS", testing::LwoPointData(cube.points)));
  chunks.push_back(testing::LwoChunk("POLS", testing::LwoPolygonData(cube.polygons)));
  std::vector<uint8_t> bytes = testing::LwoForm("LWOB", chunks);
  ASSERT_TRUE(ImportBytes(bytes));
  // POLS claims more than the file holds: the walk stops before it, so the file lacks polygons.
  size_t pols = 12 + 8 + 2 + 8 + 96;
  // The offset adds the 12-byte form header, the SRFS chunk of 8 + 2 bytes and the PNTS chunk of 8
  // + 96, eight points of 12 bytes each, which makes 126. This check guards the edits below
  // against a change in that layout.
  ASSERT_EQ(bytes[pols], 'P');
  // The length follows the four-byte identifier with its high byte first, so this one byte raises
  // it to more than two billion.
  bytes[pols + 4] = 0x7F;
  EXPECT_FALSE(ImportBytes(bytes));
  // A form size that ends before POLS stops the walk there too.
  bytes = testing::LwoForm("LWOB", chunks);
  // The form size counts from the form type at byte 8: 4 + 10 + 104 = 118, which ends the form at
  // byte 126, exactly where POLS starts. Byte 7 is the low byte of the size, and the full size of
  // 198 also fits in it, so the higher bytes are already zero.
  bytes[7] = static_cast<uint8_t>(4 + 10 + 8 + 96);
  EXPECT_FALSE(ImportBytes(bytes));
}

TEST_F(LwoTest, SubChunkLengthsPastTheSurfaceEndStopItsWalk) {
  // The COLR sub-chunk claims 0x0040, or 64 bytes, while only four follow. Its colour 1, 2, 3 must
  // not be taken, so the surface stays at grey 128 and the file still loads.
  std::vector<uint8_t> surface = {'S', 0, 'C', 'O', 'L', 'R', 0x00, 0x40, 1, 2, 3, 0};
  LwoModel cube = testing::MakeLwoCube();
  std::vector<std::vector<uint8_t>> chunks = {
      testing::LwoChunk("SRFS", std::vector<uint8_t>{'S', 0}),
      testing::LwoChunk("PNTS", testing::LwoPointData(cube.points)),
      testing::LwoChunk("POLS", testing::LwoPolygonData(cube.polygons)), testing::LwoChunk("SURF", surface)};
  ASSERT_TRUE(ImportBytes(testing::LwoForm("LWOB", chunks)));
  EXPECT_FLOAT_EQ(Record().groups[0].color[0], 128);
}

TEST_F(LwoTest, PolygonListCutInsideAPolygonKeepsTheWholeOnes) {
  LwoModel cube = testing::MakeLwoCube();
  std::vector<uint8_t> pols = testing::LwoPolygonData(cube.polygons);
  // A cube polygon takes 12 bytes: a count, four points and a surface number of two bytes each.
  // Dropping 4 of the 72 removes the last polygon's surface and fourth point, and the five before
  // it remain whole.
  pols.resize(pols.size() - 4);
  std::vector<std::vector<uint8_t>> chunks = {testing::LwoChunk("SRFS", std::vector<uint8_t>{'S', 0}),
                                              testing::LwoChunk("PNTS", testing::LwoPointData(cube.points)),
                                              testing::LwoChunk("POLS", pols)};
  ASSERT_TRUE(ImportBytes(testing::LwoForm("LWOB", chunks)));
  EXPECT_EQ(Record().faceCount, 5);
}

}  // namespace
}  // namespace kq
