// The model-slot pass on the recording device: the triangles built for draw mode 0, the states and
// textures of each group, points and lines, and the device-buffer draws of draw modes 1 to 3.
#include "render/model_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame.h"
#include "base/matrix_math.h"
#include "player_draw_fixture.h"
#include "render/staging_buffer.h"
#include "scene/model_buffers.h"

namespace kq {
namespace {

using testing::ExpectNear3;
using testing::SameVec3;

// The slot used where the number does not matter. It must differ from INVISIBLE_FRONT_SLOT, whose
// front triangles get another colour and position.
constexpr int SLOT = 3;

// The tests share one pattern: fill a slot's record by hand, run DrawModelSlots, then read the
// recorded calls with the device state each one saw. The log keeps growing over a test, so any
// test that draws repeatedly clears it between passes.
class ModelDrawing : public testing::PlayerModelDrawFixture {};

TEST_F(ModelDrawing, QuadGivesFanMirrorCopiesAndBackFacesInThatOrder) {
  ModelRecord& r = NewModel(SLOT);
  UnitQuad(r);
  // Group flags are set after the faces, because adding the first face of a group creates the
  // group with its defaults and would overwrite them.
  r.groups[0].mirror = 1;
  r.groups[0].doubleSided = 1;
  DrawModelSlots(*app->device, ModelPassInputsOf(*app));

  auto draws = UpDraws();
  ASSERT_EQ(1u, draws.size());
  // Two fan triangles, two mirror copies and two back faces make 6 primitives, or 18 vertices. The
  // back faces are not mirrored in turn.
  EXPECT_EQ(6, draws[0]->args[0]);
  EXPECT_EQ(40, draws[0]->args[1]);
  EXPECT_EQ(FVF_STAGING_VERTEX, draws[0]->state.fvf);
  const std::vector<StagingVertex> v = draws[0]->VerticesAs<StagingVertex>();
  ASSERT_EQ(18u, v.size());
  const Vec3 p[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  struct Expected {
    int corner;
    bool mirrored;
    bool back;
  };
  // The mirror copies list their corners in reverse, (2, 1, 0) for (0, 1, 2), because negating x
  // flips the winding and the reversal flips it back. The back faces are a fan over the corners in
  // reverse order, starting from corner 3.
  const Expected expected[18] = {
      {0, false, false}, {1, false, false}, {2, false, false}, {0, false, false}, {2, false, false},
      {3, false, false}, {2, true, false},  {1, true, false},  {0, true, false},  {3, true, false},
      {2, true, false},  {0, true, false},  {3, false, true},  {2, false, true},  {1, false, true},
      {3, false, true},  {1, false, true},  {0, false, true},
  };
  for (int i = 0; i < 18; ++i) {
    const Expected& e = expected[i];
    const Vec3& corner = p[e.corner];
    // Corners at x = 0 become -0 here, which still compares equal to 0, so the mirrored vertices
    // need no tolerance.
    const Vec3 position{e.mirrored ? -corner.x : corner.x, corner.y, corner.z};
    EXPECT_TRUE(SameVec3(position, v[i].position)) << "vertex " << i;
    EXPECT_EQ(e.back ? 1.0f : -1.0f, v[i].normal.z) << "vertex " << i;
    EXPECT_EQ(0.0f, v[i].normal.x) << "vertex " << i;
    EXPECT_EQ(0xFFC8C8C8u, v[i].diffuse) << "vertex " << i;
    EXPECT_EQ(e.back ? 0x00000000u : 0xFF404040u, v[i].specular) << "vertex " << i;
    EXPECT_EQ(corner.x, v[i].u) << "vertex " << i;  // uvs are never mirrored
    EXPECT_EQ(corner.y, v[i].v) << "vertex " << i;
  }
}

TEST_F(ModelDrawing, DiffuseComesFromModelColourTimesGroupOrVertexColour) {
  ModelRecord& r = NewModel(SLOT);
  UnitQuad(r);
  r.modelColor[3] = 128;
  const float groupColor[4] = {200, 100, 50, 255};
  std::copy(groupColor, groupColor + 4, r.groups[0].color);
  DrawModelSlots(*app->device, ModelPassInputsOf(*app));
  // The alpha 0x80 is the model's 128 with the group's 255 leaving it unchanged, and C8, 64 and 32
  // are the group's 200, 100 and 50.
  for (const StagingVertex& v : TriangleVertices()) EXPECT_EQ(0x80C86432u, v.diffuse);

  // Per-vertex colours, for triangles and points alike.
  device.ClearCalls();
  r.useVertexColors = 1;
  r.modelColor[3] = 255;
  r.colors[0] = {10, 20, 30, 40};
  r.colors[2] = {255, 0, 128, 255};
  // A face with a single corner is a point. It uses vertex 2 so that the point and the third
  // triangle vertex must come out in the same colour.
  AddFace(r, {2});
  DrawModelSlots(*app->device, ModelPassInputsOf(*app));
  const std::vector<StagingVertex> v = TriangleVertices();
  ASSERT_EQ(6u, v.size());
  EXPECT_EQ(0x280A141Eu, v[0].diffuse);
  EXPECT_EQ(0xFFFFFFFFu, v[1].diffuse);
  EXPECT_EQ(0xFFFF0080u, v[2].diffuse);
  const auto points = UpDraws();
  ASSERT_EQ(2u, points.size());
  // The triangles are drawn first, so entry 1 is the point list.
  EXPECT_EQ(0xFFFF0080u, points[1]->VerticesAs<PointVertex>().at(0).diffuse);
}

TEST_F(ModelDrawing, DisplayModeSetsFillShadeAndNormals) {
  struct Case {
    int displayMode;
    uint32_t fill;
    uint32_t shade;
    bool faceNormal;
    size_t draws;
  };
  const Case cases[] = {
      {1, FILL_POINT, SHADE_GOURAUD, false, 1},      {2, FILL_WIREFRAME, SHADE_GOURAUD, false, 1},
      {3, FILL_SOLID, SHADE_FLAT, true, 1},          {4, FILL_SOLID, SHADE_GOURAUD, false, 1},
      {5, FILL_SOLID, SHADE_GOURAUD, false, 2 * 25},  // tessellated: one draw per sub-triangle
  };
  for (const Case& c : cases) {
    device.ClearCalls();
    ModelRecord& r = NewModel(SLOT);
    UnitQuad(r);
    // The face normal is made different from the vertex normals (0, 0, -1), so the vertices show
    // which of the two was used; only display mode 3 takes the face's.
    r.faces[0].normal = {0, 1, 0};
    r.groups[0].displayMode = c.displayMode;
    DrawModelSlots(*app->device, ModelPassInputsOf(*app));
    const auto draws = UpDraws();
    ASSERT_EQ(c.draws, draws.size()) << "display mode " << c.displayMode;
    EXPECT_EQ(c.fill, draws[0]->state.Get(RenderState::FillMode)) << "display mode " << c.displayMode;
    EXPECT_EQ(c.shade, draws[0]->state.Get(RenderState::ShadeMode)) << "display mode " << c.displayMode;
    const Vec3 normal = c.faceNormal ? Vec3{0, 1, 0} : Vec3{0, 0, -1};
    for (const StagingVertex& v : TriangleVertices()) {
      EXPECT_TRUE(SameVec3(normal, v.normal)) << "display mode " << c.displayMode;
    }
  }
}

TEST_F(ModelDrawing, GroupTextureAndSpecular) {
  ModelRecord& r = NewModel(SLOT);
  SetVertices(r, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  AddFace(r, {0, 1, 2}, 0);
  // The same triangle in two groups, so that the two draws can differ only by what their groups
  // set.
  AddFace(r, {0, 1, 2}, 1);
  const uint32_t texel = 0xFFFFFFFFu;
  const TexturePixels pixels{1, 1, &texel};
  const DeviceHandle texture = device.CreateTexture(&pixels, 1);
  Textures(SLOT).textures[2] = texture;
  r.groups[1].textureIndex = 2;
  r.groups[1].specularEnabled = 1;
  r.groups[1].specularColor[0] = 300;  // only the low byte counts
  r.groups[1].specularColor[1] = 16;
  r.groups[1].specularColor[2] = 1;
  Textures(SLOT).textures[0] = texture;  // entry 0 stands for no texture, whatever it holds
  DrawModelSlots(*app->device, ModelPassInputsOf(*app));

  const auto draws = UpDraws();
  ASSERT_EQ(2u, draws.size());
  // Entry 0 holds a valid handle by now, so a 0 here shows that the pass goes by the index and not
  // by whether the entry is filled.
  EXPECT_EQ(0u, draws[0]->state.texture);
  EXPECT_EQ(0u, draws[0]->state.Get(RenderState::SpecularEnable));
  EXPECT_EQ(texture, draws[1]->state.texture);
  EXPECT_EQ(1u, draws[1]->state.Get(RenderState::SpecularEnable));
  // 300 is 0x12C, whose low byte is 2C; 16 and 1 give 10 and 01, and the alpha is full.
  EXPECT_EQ(0xFF2C1001u, draws[1]->VerticesAs<StagingVertex>().at(0).specular);
}

TEST_F(ModelDrawing, SlotSixtyDrawsItsFrontTrianglesInvisiblyPushedOut) {
  ModelRecord& r = NewModel(INVISIBLE_FRONT_SLOT);
  UnitQuad(r);
  r.groups[0].mirror = 1;
  r.groups[0].doubleSided = 1;
  // Group 0 exists already, so this face does not reset its mirror and doubleSided flags.
  AddFace(r, {2});
  DrawModelSlots(*app->device, ModelPassInputsOf(*app));

  const std::vector<StagingVertex> v = TriangleVertices();
  ASSERT_EQ(18u, v.size());
  // The push is 0.1 along the normal (0, 0, -1), hence z = -0.1. The diffuse alpha is 0, and the
  // mirror copies are taken from the corners already pushed.
  for (int i = 0; i < 12; ++i) {  // front and mirror copies
    EXPECT_EQ(0x00FF00FFu, v[i].diffuse) << i;
    EXPECT_FLOAT_EQ(-0.1f, v[i].position.z) << i;
  }
  EXPECT_TRUE(SameVec3({-1, 1, -0.1f}, v[6].position));  // the mirror copy of the pushed corner (1, 1)
  for (int i = 12; i < 18; ++i) {                        // back faces are untouched
    EXPECT_EQ(0xFFC8C8C8u, v[i].diffuse) << i;
    EXPECT_EQ(0.0f, v[i].position.z) << i;
  }
  const auto points = device.CallsOf(DeviceOp::DrawPrimitiveUP);
  ASSERT_EQ(2u, points.size());  // the triangles, then the point and its mirror copy in one list
  ASSERT_EQ(2u, points[1]->VerticesAs<PointVertex>().size());
  // Points keep the ordinary colour and their own position even in this slot; only front triangles
  // and their mirror copies are changed.
  const PointVertex point = points[1]->VerticesAs<PointVertex>().at(0);
  EXPECT_EQ(0xFFC8C8C8u, point.diffuse);
  EXPECT_TRUE(SameVec3({1, 1, 0}, point.position));
}

TEST_F(ModelDrawing, PointsAndLinesAreUnlitAndLeaveLightingOn) {
  ModelRecord& r = NewModel(SLOT);
  SetVertices(r, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  r.lightingEnabled = 0;
  AddFace(r, {0}, 0);
  AddFace(r, {1, 2}, 0);
  AddFace(r, {0, 1, 2}, 1);
  r.groups[0].mirror = 1;
  DrawModelSlots(*app->device, ModelPassInputsOf(*app));

  // The whole log is compared because the order matters: lighting goes off before each point or
  // line list and on after it, whatever the model asked for. Group 1 sets no lighting of its own,
  // so its triangle is drawn lit although lightingEnabled is 0. Group 0 has no triangles and so
  // sets no shade mode.
  const std::vector<std::string> expected = {
      "SetTransform(World)",
      "SetRenderState(FillMode, 3)",
      "SetRenderState(Lighting, 0)",
      "SetTexture(0)",
      "SetRenderState(SpecularEnable, 0)",
      "SetRenderState(Lighting, 0)",
      "SetFVF(0x152)",
      "DrawPrimitiveUP(PointList, 2, 40)",
      "SetRenderState(Lighting, 1)",
      "SetRenderState(Lighting, 0)",
      "SetFVF(0x152)",
      "DrawPrimitiveUP(LineList, 2, 40)",
      "SetRenderState(Lighting, 1)",
      "SetTexture(0)",
      "SetRenderState(SpecularEnable, 0)",
      "SetRenderState(FillMode, 3)",
      "SetRenderState(ShadeMode, 2)",
      "SetFVF(0x1D2)",
      "DrawPrimitiveUP(TriangleList, 1, 40)",
  };
  EXPECT_EQ(expected, device.Log());

  const auto draws = UpDraws();
  ASSERT_EQ(3u, draws.size());
  EXPECT_EQ(0u, draws[0]->state.Get(RenderState::Lighting));
  EXPECT_EQ(1u, draws[2]->state.Get(RenderState::Lighting));  // the unlit model's later group is lit
  const auto points = draws[0]->VerticesAs<PointVertex>();
  ASSERT_EQ(2u, points.size());
  EXPECT_TRUE(SameVec3({1, 2, 3}, points[0].position));
  EXPECT_TRUE(SameVec3({-1, 2, 3}, points[1].position));
  const auto lines = draws[1]->VerticesAs<PointVertex>();
  ASSERT_EQ(4u, lines.size());  // the line, then its mirror copy
  EXPECT_TRUE(SameVec3({4, 5, 6}, lines[0].position));
  EXPECT_TRUE(SameVec3({-4, 5, 6}, lines[2].position));
  EXPECT_TRUE(SameVec3({-7, 8, 9}, lines[3].position));
  // The mirror copy negates x in the position only; u stays at the 7 of the original vertex.
  EXPECT_EQ(7.0f, lines[3].u);
}

// Each run of points or of lines in face order is one list, split only when it outgrows a draw;
// the vertices keep face order, so the pixels are those of one draw per face.
TEST_F(ModelDrawing, RunsOfPointsAndLinesAreOneDrawEach) {
  struct Case {
    const char* name;
    std::vector<int> corners;  // corner count of each face in order: 1 a point, 2 a line
    int mirror;
    std::vector<std::pair<PrimitiveType, uint32_t>> draws;  // kind and primitive count per draw
  };
  // Both split cases come from one limit of 1024 vertices: 1500 points give 1024 and 476, while
  // 700 lines of two vertices each give 512 and 188. A mirror copy counts as a primitive of its
  // own, so one mirrored point is a list of 2.
  const std::vector<Case> cases = {
      {"interleaved runs", {1, 1, 2, 2, 2, 1, 2}, 0,
       {{PrimitiveType::PointList, 2}, {PrimitiveType::LineList, 3}, {PrimitiveType::PointList, 1},
        {PrimitiveType::LineList, 1}}},
      {"mirror copies stay in the run", {1, 2, 2}, 1,
       {{PrimitiveType::PointList, 2}, {PrimitiveType::LineList, 4}}},
      {"a long run of points splits", std::vector<int>(1500, 1), 0,
       {{PrimitiveType::PointList, 1024}, {PrimitiveType::PointList, 476}}},
      {"a long run of lines splits", std::vector<int>(700, 2), 0,
       {{PrimitiveType::LineList, 512}, {PrimitiveType::LineList, 188}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.ClearCalls();
    ModelRecord& r = NewModel(SLOT);
    std::vector<Vec3> positions;
    // Each face gets two positions of its own with x equal to the face number, so a vertex that is
    // lost, repeated or out of order shows up in the comparison.
    for (size_t f = 0; f < c.corners.size(); ++f) {
      positions.push_back({static_cast<float>(f), 1, 0});
      positions.push_back({static_cast<float>(f), 2, 0});
    }
    SetVertices(r, positions);
    std::vector<Vec3> expected;  // every end in face order, mirror copies after their original
    for (size_t f = 0; f < c.corners.size(); ++f) {
      const int v = static_cast<int>(2 * f);
      if (c.corners[f] == 1) AddFace(r, {v});
      if (c.corners[f] == 2) AddFace(r, {v, v + 1});
      // Copies alternate face by face: a mirrored line is followed at once by its copy, not by the
      // next line.
      for (int copy = 0; copy <= c.mirror; ++copy) {
        for (int k = 0; k < c.corners[f]; ++k) {
          const Vec3& p = positions[static_cast<size_t>(v + k)];
          expected.push_back({copy == 1 ? -p.x : p.x, p.y, p.z});
        }
      }
    }
    r.groups[0].mirror = c.mirror;
    DrawModelSlots(*app->device, ModelPassInputsOf(*app));

    const auto draws = UpDraws();
    ASSERT_EQ(c.draws.size(), draws.size());
    std::vector<Vec3> drawn;
    for (size_t d = 0; d < draws.size(); ++d) {
      EXPECT_EQ(c.draws[d].first, static_cast<PrimitiveType>(draws[d]->key)) << "draw " << d;
      EXPECT_EQ(c.draws[d].second, static_cast<uint32_t>(draws[d]->args[0])) << "draw " << d;
      EXPECT_EQ(0u, draws[d]->state.Get(RenderState::Lighting)) << "draw " << d;
      for (const PointVertex& vertex : draws[d]->VerticesAs<PointVertex>()) drawn.push_back(vertex.position);
    }
    ASSERT_EQ(expected.size(), drawn.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(SameVec3(expected[i], drawn[i])) << "vertex " << i;
    EXPECT_EQ(1u, device.State().Get(RenderState::Lighting));
  }
}

TEST_F(ModelDrawing, HiddenGroupDrawsNothingInAnyDrawMode) {
  for (int drawMode = 0; drawMode <= 3; ++drawMode) {
    ModelRecord& r = NewModel(SLOT);
    UnitQuad(r);
    AddFace(r, {1});
    AddFace(r, {0, 1});
    r.groups[0].displayMode = 0;
    r.drawMode = drawMode;
    // Draw modes 1 to 3 draw from device buffers, so the deformation has to run after the mode is
    // chosen and before the pass. The log is cleared after it, leaving only what the pass records.
    r.drawModeChanged = 1;
    Deform();
    device.ClearCalls();
    DrawModelSlots(*app->device, ModelPassInputsOf(*app));
    EXPECT_TRUE(UpDraws().empty()) << "draw mode " << drawMode;
    EXPECT_TRUE(Draws(DeviceOp::DrawPrimitive).empty()) << "draw mode " << drawMode;
    EXPECT_TRUE(Draws(DeviceOp::DrawIndexedPrimitive).empty()) << "draw mode " << drawMode;
    // No texture call either: a hidden group is passed over before any of its state is set, not
    // just left without primitives.
    EXPECT_TRUE(Draws(DeviceOp::SetTexture).empty()) << "draw mode " << drawMode;
  }
}

// Each group draws its own used points and lines after its triangles in every draw mode, also
// where they come before the group's triangles in face order; unused ones draw nothing.
TEST_F(ModelDrawing, PointsAndLinesOfEachGroupAreDrawnInEveryDrawMode) {
  for (int drawMode = 0; drawMode <= 3; ++drawMode) {
    SCOPED_TRACE("draw mode " + std::to_string(drawMode));
    ModelRecord& r = NewModel(SLOT);
    SetVertices(r, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    AddFace(r, {0, 1, 2}, 0);
    AddFace(r, {3}, 0);
    AddFace(r, {1}, 0);
    // Marks the face just added as unused. The vertex it starts from, (0, 1, 0), differs from the
    // expected first ends below.
    r.faces[r.faceCount - 1].used = 0;
    // Group 1 has its line ahead of its triangle in face order, the case where simply walking the
    // faces would draw the line first.
    AddFace(r, {0, 3}, 1);
    AddFace(r, {0, 2, 3}, 1);
    AddFace(r, {1, 2}, 1);
    r.faces[r.faceCount - 1].used = 0;
    AddFace(r, {0, 1, 3}, 2);  // a group of triangles alone
    r.drawMode = drawMode;
    r.drawModeChanged = 1;
    Deform();
    device.ClearCalls();
    DrawModelSlots(*app->device, ModelPassInputsOf(*app));

    std::vector<std::pair<PrimitiveType, Vec3>> drawn;  // kind and first end of each point or line draw
    for (const auto* draw : UpDraws()) {
      const auto type = static_cast<PrimitiveType>(draw->key);
      // User-pointer draws can also carry triangles, as they do in draw mode 0, so the kind has to
      // be checked before the vertices are read as PointVertex.
      if (type != PrimitiveType::PointList && type != PrimitiveType::LineList) continue;
      drawn.push_back({type, draw->VerticesAs<PointVertex>().at(0).position});
    }
    ASSERT_EQ(2u, drawn.size());
    EXPECT_EQ(PrimitiveType::PointList, drawn[0].first);
    EXPECT_TRUE(SameVec3({1, 0, 0}, drawn[0].second));
    EXPECT_EQ(PrimitiveType::LineList, drawn[1].first);
    EXPECT_TRUE(SameVec3({0, 0, 0}, drawn[1].second));
  }
}

TEST_F(ModelDrawing, SlotsAreDrawnInOrderWithTheirWorldMatrix) {
  for (int slot : {7, 2, 4}) {
    ModelRecord& r = NewModel(slot);
    UnitQuad(r);
    Resources(slot).worldMatrix = MatrixTranslation(static_cast<float>(slot), 0, 0);
  }
  // Slot 4 keeps its quad and matrix and loses only the inUse flag, so that flag alone must keep
  // it from drawing.
  SlotRecord(*app->models, 4)->inUse = 0;
  DrawModelSlots(*app->device, ModelPassInputsOf(*app));
  const auto draws = UpDraws();
  ASSERT_EQ(2u, draws.size());
  // The slots were filled as 7, 2, 4 but are drawn by number. Row 3 of the matrix holds the
  // translation, so its x tells which slot a draw came from.
  EXPECT_EQ(2.0f, draws[0]->state.Get(TransformKind::World).m[3][0]);
  EXPECT_EQ(7.0f, draws[1]->state.Get(TransformKind::World).m[3][0]);
}

TEST_F(ModelDrawing, FillModeAndLightingComeFirstAndAnUnknownDrawModeDrawsNothingElse) {
  struct Case {
    int fillMode;
    const char* fillCall;
  };
  const Case cases[] = {{0, "SetRenderState(FillMode, 1)"},
                        {1, "SetRenderState(FillMode, 2)"},
                        {3, "SetRenderState(FillMode, 3)"},
                        {9, nullptr}};
  for (const Case& c : cases) {
    ModelRecord& r = NewModel(SLOT);
    UnitQuad(r);
    r.fillMode = c.fillMode;
    // Draw mode 4 has no drawing path, so the log shows just the calls made before the mode is
    // looked at. With fill mode 9 there is no fill call at all, and the device keeps the fill it
    // had.
    r.drawMode = 4;
    device.ClearCalls();
    DrawModelSlots(*app->device, ModelPassInputsOf(*app));
    std::vector<std::string> expected = {"SetTransform(World)"};
    if (c.fillCall != nullptr) expected.push_back(c.fillCall);
    expected.push_back("SetRenderState(Lighting, 1)");
    EXPECT_EQ(expected, device.Log()) << "fill mode " << c.fillMode;
  }
}

TEST_F(ModelDrawing, AnimatedModelDrawsDeformedPositionsAndPerVertexNormals) {
  ModelRecord& r = NewModel(SLOT);
  SetVertices(r, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  // The corner asks for normal 2, yet the test expects vertexNormals[1]: an animated model takes
  // its normals by vertex and ignores the corner's normal index.
  AddFace(r, {0, 1, 2}).corners[1].normal = 2;
  r.animated = 1;
  r.deformedPositions = {{5, 0, 0}, {5, 1, 0}, {6, 1, 0}};
  r.vertexNormals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  DrawModelSlots(*app->device, ModelPassInputsOf(*app));
  const std::vector<StagingVertex> v = TriangleVertices();
  ASSERT_EQ(3u, v.size());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(SameVec3(r.deformedPositions[i], v[i].position)) << i;
    EXPECT_TRUE(SameVec3(r.vertexNormals[i], v[i].normal)) << i;
  }
}

TEST_F(ModelDrawing, CornerIndicesOutsideTheArraysReadAsZero) {
  ModelRecord& r = NewModel(SLOT);
  SetVertices(r, {{1, 1, 1}, {0, 1, 0}, {1, 1, 0}});
  // The reference is only good until the next AddFace, which may reallocate the face list, so both
  // edits to this face are made before the point is added.
  Face& face = AddFace(r, {0, 1, 2});
  face.corners[0] = {999, 999, 999, 999};
  face.cornerCount = 200;  // read as four corners
  AddFace(r, {0}).corners[0] = {999, 999, 999, 999};
  r.useVertexColors = 1;
  DrawModelSlots(*app->device, ModelPassInputsOf(*app));
  const std::vector<StagingVertex> v = TriangleVertices();
  // Six vertices are the two fan triangles of four corners, so the count of 200 was cut down
  // before the fan was built.
  ASSERT_EQ(6u, v.size());
  EXPECT_TRUE(SameVec3({}, v[0].position));
  EXPECT_TRUE(SameVec3({}, v[0].normal));
  EXPECT_EQ(0u, v[0].diffuse);
  EXPECT_EQ(0, device.RefusedDraws());
}

TEST_F(ModelDrawing, GroupTooLargeForTheStagingBufferIsDrawnInBatchesAtFaceBoundaries) {
  ModelRecord& r = NewModel(SLOT);
  constexpr int FACES = 4000;  // 18 vertices each: 72 000 in all
  std::vector<Vec3> positions;
  for (int i = 0; i < FACES; ++i) {
    const auto z = static_cast<float>(i);
    for (Vec3 p : {Vec3{0, 0, z}, Vec3{0, 1, z}, Vec3{1, 1, z}, Vec3{1, 0, z}}) positions.push_back(p);
  }
  SetVertices(r, positions);
  for (int i = 0; i < FACES; ++i) AddFace(r, {4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3});
  r.groups[0].mirror = 1;
  r.groups[0].doubleSided = 1;
  r.groups[0].displayMode = 2;
  DrawModelSlots(*app->device, ModelPassInputsOf(*app));

  const auto draws = UpDraws();
  ASSERT_EQ(2u, draws.size());
  // Each face needs 18 vertices and 64 000 / 18 is 3555.6, so the first batch takes 3555 faces, or
  // 63 990 vertices. The last 10 places stay empty rather than splitting a face, and 445 faces
  // remain for the second draw.
  EXPECT_EQ(3555 * 6, draws[0]->args[0]);  // as many whole faces as fit in 64 000 vertices
  EXPECT_EQ(445 * 6, draws[1]->args[0]);
  for (const DeviceCall* draw : draws) EXPECT_EQ(FILL_WIREFRAME, draw->state.Get(RenderState::FillMode));
  const std::vector<StagingVertex> v = TriangleVertices();
  ASSERT_EQ(static_cast<size_t>(FACES * 18), v.size());
  // Since z is the face number and a face has 18 vertices, vertex i must have z = i / 18. A step
  // of 7 visits every face at least twice while keeping the number of checks down.
  for (size_t i = 0; i < v.size(); i += 7) {
    ASSERT_EQ(static_cast<float>(i / 18), v[i].position.z) << "vertex " << i;
  }
}

// Draw modes 1 to 3 draw the buffers the deformation made on the device.
class BufferDrawing : public testing::PlayerModelDrawFixture {
 protected:
  // Builds one slot whose two groups have different triangle counts, one and two, so mixed-up
  // group buffers would show. Deform makes the device buffers and must follow the choice of draw
  // mode; the log is cleared last, so buffer creation is not counted.
  ModelRecord& TwoGroupModel(int drawMode) {
    ModelRecord& r = NewModel(SLOT);
    SetVertices(r, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {2, 0, 0}});
    AddFace(r, {0, 1, 2}, 0);
    AddFace(r, {0, 4}, 0);  // a line, drawn from memory between the groups' buffer draws
    AddFace(r, {0, 2, 3, 4}, 1);
    r.drawMode = drawMode;
    r.drawModeChanged = 1;
    Deform();
    device.ClearCalls();
    return r;
  }
};

TEST_F(BufferDrawing, DrawModeOneDrawsEachGroupsVertexBuffer) {
  ModelRecord& r = TwoGroupModel(1);
  // Display mode 1 would give FILL_POINT in draw mode 0; here the draw is still expected to be
  // solid.
  r.groups[0].displayMode = 1;  // group display modes do not reach buffer draws
  DrawModelSlots(*app->device, ModelPassInputsOf(*app));
  const ModelDeviceBuffers& s = Buffers(SLOT);
  const auto draws = Draws(DeviceOp::DrawPrimitive);
  ASSERT_EQ(2u, draws.size());
  for (int g = 0; g < 2; ++g) {
    const DeviceCall& draw = *draws[g];
    EXPECT_NE(0u, s.vertexBuffers[g]);
    EXPECT_EQ(s.vertexBuffers[g], draw.state.streamBuffer);
    EXPECT_EQ(36u, draw.state.streamStride);
    EXPECT_EQ(FVF_BUFFER_VERTEX, draw.state.fvf);
    EXPECT_EQ(static_cast<uint32_t>(PrimitiveType::TriangleList), draw.key);
    EXPECT_EQ(0, draw.args[0]);
    EXPECT_EQ(s.bufferCounts[g] / 3, draw.args[1]);
    EXPECT_EQ(FILL_SOLID, draw.state.Get(RenderState::FillMode));
  }
  EXPECT_EQ(1, draws[0]->args[1]);
  EXPECT_EQ(2, draws[1]->args[1]);
  // The one user-pointer draw is group 0's line, which has no place in the vertex buffers.
  EXPECT_EQ(1u, Draws(DeviceOp::DrawPrimitiveUP).size());
  EXPECT_EQ(0, device.RefusedDraws());
}

TEST_F(BufferDrawing, DrawModeTwoSetsTheSharedStreamForEveryGroup) {
  TwoGroupModel(2);
  DrawModelSlots(*app->device, ModelPassInputsOf(*app));
  const ModelDeviceBuffers& s = Buffers(SLOT);
  const SharedVertexMesh& mesh = *Resources(SLOT).buffers.sharedMesh;
  const auto draws = Draws(DeviceOp::DrawIndexedPrimitive);
  ASSERT_EQ(2u, draws.size());
  for (int g = 0; g < 2; ++g) {
    const DeviceCall& draw = *draws[g];
    EXPECT_NE(0u, s.vertexBuffers[0]);
    // The second group comes after the first group's line, which left no stream behind.
    EXPECT_EQ(s.vertexBuffers[0], draw.state.streamBuffer) << "group " << g;
    EXPECT_EQ(36u, draw.state.streamStride);
    EXPECT_EQ(s.indexBuffers[g], draw.state.indexBuffer);
    EXPECT_EQ(0, draw.args[0]);
    EXPECT_EQ(0, draw.args[1]);
    EXPECT_EQ(mesh.vertexCount, draw.args[2]);
    EXPECT_EQ(0, draw.args[3]);
    EXPECT_EQ(s.bufferCounts[g] / 3, draw.args[4]);
  }
  // The corners of both groups use five distinct vertices, and those they have in common, such as
  // 0 and 2, are stored once.
  EXPECT_EQ(5, mesh.vertexCount);
  EXPECT_TRUE(draws[0]->succeeded);
  EXPECT_TRUE(draws[1]->succeeded);
  EXPECT_EQ(0, device.RefusedDraws());
}

TEST_F(BufferDrawing, DrawModeThreeBlendsBatchesWithTwoMatricesThenDrawsMixedFaces) {
  ModelRecord& r = NewModel(SLOT);
  SetVertices(r, {{1, 2, 3}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
  for (int v = 0; v < 4; ++v) r.skin[v] = {1, 0, 1.0f, 0};
  // Face 0 uses vertices 0 to 2, which agree on their bones, and goes into a batch. Face 1
  // includes vertex 3 and cannot be drawn with a single pair of matrices, so it is left for the
  // user-pointer draw.
  r.skin[3].bone2 = 1;  // face 1's corners disagree on their bone pair
  AddFace(r, {0, 1, 2});
  AddFace(r, {1, 2, 3});
  r.boneRest[1].position = {1, 2, 3};
  r.position = {100, 0, 0};
  r.drawMode = 3;
  r.drawModeChanged = 1;
  Deform();
  SlotResources& s = Resources(SLOT);
  // The poses are written after Deform so that the pass sees exactly these values: the root
  // unmoved and bone 1 raised by 10.
  s.poseMatrices[0] = MatrixIdentity();
  s.poseMatrices[1] = MatrixTranslation(0, 10, 0);
  device.ClearCalls();
  DrawModelSlots(*app->device, ModelPassInputsOf(*app));

  const BonePairBatch& batch = s.buffers.bonePairBatches->batches[0].at(0);
  const BatchDeviceBuffers& batchBuffers = Buffers(SLOT).batches[0].at(0);
  const auto indexed = Draws(DeviceOp::DrawIndexedPrimitive);
  ASSERT_EQ(1u, indexed.size());
  const DeviceCall& draw = *indexed[0];
  EXPECT_EQ(VERTEX_BLEND_ONE_WEIGHT, draw.state.Get(RenderState::VertexBlend));
  EXPECT_EQ(FVF_BLEND_VERTEX, draw.state.fvf);
  EXPECT_EQ(batchBuffers.vertexBufferHandle, draw.state.streamBuffer);
  EXPECT_EQ(40u, draw.state.streamStride);
  EXPECT_EQ(batchBuffers.indexBufferHandle, draw.state.indexBuffer);
  EXPECT_EQ(batch.vertexCount, draw.args[2]);
  EXPECT_EQ(1, draw.args[4]);
  EXPECT_TRUE(draw.succeeded);
  // First matrix: about bone 1's pivot, posed, placed; second: bone 0 (the root), placed only.
  ExpectNear3({100, 10, 0}, TransformPoint({1, 2, 3}, draw.state.Get(TransformKind::World)));
  // For the point (1, 2, 3), which is bone 1's pivot, the first matrix gives 0 after subtracting
  // the pivot, (0, 10, 0) after the pose and (100, 10, 0) once placed. The second only adds the
  // model's 100 to x.
  ExpectNear3({101, 2, 3}, TransformPoint({1, 2, 3}, draw.state.Get(TransformKind::SecondWorld)));

  const auto mixed = UpDraws();
  ASSERT_EQ(1u, mixed.size());
  // Blending must be off and the world matrix back to the model's own before the mixed faces,
  // since the batch has replaced both.
  EXPECT_EQ(VERTEX_BLEND_DISABLE, mixed[0]->state.Get(RenderState::VertexBlend));
  EXPECT_EQ(100.0f, mixed[0]->state.Get(TransformKind::World).m[3][0]);
  const std::vector<StagingVertex> v = mixed[0]->VerticesAs<StagingVertex>();
  ASSERT_EQ(3u, v.size());
  EXPECT_TRUE(SameVec3({1, 0, 0}, v[2].position));
  // The same holds after the pass, so whatever is drawn next does not inherit blending or a bone's
  // matrix.
  EXPECT_EQ(VERTEX_BLEND_DISABLE, device.State().Get(RenderState::VertexBlend));
  EXPECT_EQ(100.0f, device.State().Get(TransformKind::World).m[3][0]);
  EXPECT_EQ(0, device.RefusedDraws());
}

TEST_F(BufferDrawing, RefusedBuffersAreSkipped) {
  // Set before the models are built, so that the buffer creation itself is what fails.
  device.refuseBuffers = true;
  for (int drawMode = 1; drawMode <= 3; ++drawMode) {
    TwoGroupModel(drawMode);
    DrawModelSlots(*app->device, ModelPassInputsOf(*app));
    EXPECT_TRUE(Draws(DeviceOp::DrawPrimitive).empty()) << drawMode;
    EXPECT_TRUE(Draws(DeviceOp::DrawIndexedPrimitive).empty()) << drawMode;
    // Zero refused draws means the pass noticed the absent buffers and made no call, rather than
    // issuing draws for the device to reject.
    EXPECT_EQ(0, device.RefusedDraws()) << drawMode;
  }
}

}  // namespace
}  // namespace kq
