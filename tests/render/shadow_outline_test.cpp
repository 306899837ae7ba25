// The ground-shadow and outline passes on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/matrix_math.h"
#include "model_draw_fixture.h"
#include "render/shadows_outlines.h"

namespace kq {
namespace {

using testing::ExpectNear3;
using testing::SameVec3;

// Small models are built in numbered slots, one of the two passes is run over them, and the
// triangles it sends to the recording device are compared corner by corner. Both passes get their
// models through ModelPassInputsOf, so a test must finish changing the record, matrix and textures
// before it makes the call. Most tests also place or keep something that must not be drawn, such
// as a model without the needed role or a hidden group. The calls are cleared before a pass
// whenever earlier ones would mix with its own.
class ShadowsAndOutlines : public testing::ModelDrawFixture {
 protected:
  // A quad (group 0) standing above the plane, a triangle of a hidden group 1 and a point.
  ModelRecord& StandingModel(int slot) {
    // Display mode 0 is what hides group 1. The face with a single corner can give no triangle, so
    // it must add nothing to either pass.
    ModelRecord& r = NewModel(slot);
    SetVertices(r, {{0, 1, 0}, {0, 2, 0}, {1, 2, 1}, {1, 1, 1}, {3, 5, 4}});
    AddFace(r, {0, 1, 2, 3}, 0);
    AddFace(r, {1, 2, 4}, 1);
    AddFace(r, {4}, 0);
    r.groups[1].displayMode = 0;
    return r;
  }
};

TEST_F(ShadowsAndOutlines, ShadowRolesCastAFlatBlackCopyOfEveryFace) {
  struct Case {
    int role;
    bool animated;
  };
  // Both shadow roles are tried on a still model, and role 21 on an animated one too.
  for (const Case c : {Case{20, false}, Case{21, false}, Case{21, true}}) {
    ModelRecord& r = StandingModel(6);
    r.sceneRole = c.role;
    r.animated = c.animated ? 1 : 0;
    for (size_t v = 0; v < r.positions.size(); ++v) {
      // Filled in for the still cases as well, and moved by 10 in x, so a pass that reads the
      // wrong position array is caught.
      r.deformedPositions[v] = {r.positions[v].x + 10, 0, r.positions[v].z};
    }
    Resources(6).worldMatrix = ComposeObjectMatrix(0, 0, 0, 0, 30, 0, 1, 1, 1);  // tilted about X
    StandingModel(7);                                                            // no shadow role
    device.ClearCalls();
    DrawGroundShadows(*app->device, ModelPassInputsOf(*app));

    const std::vector<std::string> expected = {
        "SetTransform(World)",
        "SetRenderState(FillMode, 3)",
        "SetRenderState(Lighting, 0)",
        "SetTexture(0)",
        "SetFVF(0x1D2)",
        "DrawPrimitiveUP(TriangleList, 3, 40)",
        "SetRenderState(FillMode, 3)",
    };
    EXPECT_EQ(expected, device.Log()) << "role " << c.role;
    const auto draws = UpDraws();
    ASSERT_EQ(1u, draws.size());
    // The shadow plane is placed (and tilted) with the model.
    const Matrix4& world = draws[0]->state.Get(TransformKind::World);
    // Compared byte for byte: the pass must hand on the model's matrix unchanged. The flattening
    // happens in the vertices, before this matrix applies.
    EXPECT_EQ(0, std::memcmp(&Resources(6).worldMatrix, &world, sizeof world));
    const std::vector<StagingVertex> v = draws[0]->VerticesAs<StagingVertex>();
    // The quad splits into 0, 1, 2 and 0, 2, 3, and the hidden triangle follows, which makes the 3
    // triangles of the log.
    const int corners[9] = {0, 1, 2, 0, 2, 3, 1, 2, 4};  // the hidden group's triangle included
    ASSERT_EQ(9u, v.size());
    for (int i = 0; i < 9; ++i) {
      const Vec3& p = c.animated ? r.deformedPositions[corners[i]] : r.positions[corners[i]];
      // Only the height is replaced. Corner 2 at (1, 2, 1) lands on (1, -0.01, 1), or on (11,
      // -0.01, 1) when the model is animated.
      EXPECT_TRUE(SameVec3({p.x, -0.01f, p.z}, v[i].position)) << i;
      EXPECT_TRUE(SameVec3({0, -1, 0}, v[i].normal)) << i;
      EXPECT_EQ(0xFF000000u, v[i].diffuse);
      EXPECT_EQ(0u, v[i].specular);
      EXPECT_EQ(r.uvs[corners[i]].u, v[i].u);
    }
  }
}

TEST_F(ShadowsAndOutlines, ShadowTooLargeForTheStagingBufferIsDrawnInBatches) {
  ModelRecord& r = NewModel(1);
  // Each quad takes two triangles, so 6 vertices. The first batch holds 10666 faces, 63996
  // vertices, and the second the remaining 334 faces, 2004 vertices.
  constexpr int FACES = 11000;  // 66 000 vertices
  std::vector<Vec3> positions;
  for (int i = 0; i < FACES; ++i) {
    // The face number is its x coordinate, so the first vertex of the second batch tells which
    // face it starts with: 10666 means none was skipped or sent twice.
    const auto x = static_cast<float>(i);
    for (Vec3 p : {Vec3{x, 0, 0}, Vec3{x, 1, 0}, Vec3{x, 1, 1}, Vec3{x, 0, 1}}) positions.push_back(p);
  }
  SetVertices(r, positions);
  for (int i = 0; i < FACES; ++i) AddFace(r, {4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3});
  r.sceneRole = 20;
  DrawGroundShadows(*app->device, ModelPassInputsOf(*app));
  const auto draws = UpDraws();
  ASSERT_EQ(2u, draws.size());
  EXPECT_EQ(10666 * 2, draws[0]->args[0]);
  EXPECT_EQ(334 * 2, draws[1]->args[0]);
  EXPECT_EQ(10666.0f, draws[1]->VerticesAs<StagingVertex>().at(0).position.x);
}

// Where back faces are culled, a slightly larger hull with reversed winding shows only its far
// side, which appears as a rim around the model.
TEST_F(ShadowsAndOutlines, OutlineIsTheInflatedBlackHullWoundBackwards) {
  ModelRecord& r = StandingModel(4);
  // Replaces the standing shape by a flat quad at z = 0, so the push along the normal shows in z
  // alone.
  SetVertices(r, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {3, 5, 4}});
  AddFace(r, {0, 1, 2}, 2);
  r.outlineEnabled = 1;
  r.outlineWidth = 2.0f;  // 0.1 along the normal (0, 0, -1)
  r.groups[2].mirror = 1;
  r.groups[2].displayMode = 2;
  r.groups[2].textureIndex = 1;
  const uint32_t texel = 0xFFFFFFFFu;
  const TexturePixels pixels{1, 1, &texel};
  Textures(4).textures[0] = device.CreateTexture(&pixels, 1);
  Textures(4).textures[1] = device.CreateTexture(&pixels, 1);
  StandingModel(5);  // no outline
  device.ClearCalls();
  DrawOutlines(*app->device, ModelPassInputsOf(*app));

  const auto draws = UpDraws();
  ASSERT_EQ(2u, draws.size());  // groups 0 and 2; the hidden group 1 has none
  EXPECT_EQ(Textures(4).textures[0], draws[0]->state.texture);  // entry 0 is bound too
  EXPECT_EQ(Textures(4).textures[1], draws[1]->state.texture);
  EXPECT_EQ(FILL_SOLID, draws[0]->state.Get(RenderState::FillMode));
  EXPECT_EQ(FILL_WIREFRAME, draws[1]->state.Get(RenderState::FillMode));
  for (const DeviceCall* draw : draws) EXPECT_EQ(0u, draw->state.Get(RenderState::Lighting));

  const Vec3 p[4] = {{0, 0, -0.1f}, {0, 1, -0.1f}, {1, 1, -0.1f}, {1, 0, -0.1f}};
  const std::vector<StagingVertex> quad = draws[0]->VerticesAs<StagingVertex>();
  // The corners are taken as 3, 2, 1, 0 and fanned out from corner 3.
  const int reversed[6] = {3, 2, 1, 3, 1, 0};
  ASSERT_EQ(6u, quad.size());
  for (int i = 0; i < 6; ++i) {
    ExpectNear3(p[reversed[i]], quad[i].position);
    EXPECT_EQ(0xFF000000u, quad[i].diffuse);
    EXPECT_EQ(0u, quad[i].specular);
  }
  const std::vector<StagingVertex> mirrored = draws[1]->VerticesAs<StagingVertex>();
  ASSERT_EQ(6u, mirrored.size());
  // The mirrored copy negates x, which already turns the winding round. Its corners therefore come
  // in forward order, 0, 1, 2, to end up wound backwards like the first three.
  const Vec3 expected[6] = {p[2], p[1], p[0], {-0.0f, 0, -0.1f}, {-0.0f, 1, -0.1f}, {-1, 1, -0.1f}};
  for (int i = 0; i < 6; ++i) ExpectNear3(expected[i], mirrored[i].position);

  EXPECT_EQ(1u, device.State().Get(RenderState::Lighting));
  // The last group was drawn in wireframe, so this holds only if the pass resets the fill
  // afterwards.
  EXPECT_EQ(FILL_SOLID, device.State().Get(RenderState::FillMode));
}

TEST_F(ShadowsAndOutlines, OutlineNormalsAndFillFollowTheModel) {
  ModelRecord& r = NewModel(4);
  SetVertices(r, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  // This normal is not the triangle's real one, which lies along z. A push in y can therefore only
  // come from the stored face normal.
  AddFace(r, {0, 1, 2}).normal = {0, 1, 0};
  r.outlineEnabled = 1;
  r.fillMode = 1;
  r.groups[0].displayMode = 3;  // flat: the face normal
  DrawOutlines(*app->device, ModelPassInputsOf(*app));
  ASSERT_EQ(1u, UpDraws().size());
  EXPECT_EQ("SetRenderState(FillMode, 2)", device.Log().at(1));  // the model's wireframe fill
  // The corners have y of 0 or 1, so a push of 0.05 leaves exactly that as the fraction, as in
  // 1.05.
  for (const StagingVertex& v : TriangleVertices())
    EXPECT_NEAR(0.05f, v.position.y - std::floor(v.position.y), 1e-6f);

  // An animated model pushes along its per-vertex normals; width 0 leaves the surface as it is.
  device.ClearCalls();
  r.animated = 1;
  r.deformedPositions = r.positions;
  // The group is still flat, but these normals must win: 0.5 * 0.05 = 0.025 moves corner 2 from x
  // = 1 to 1.025, while the face normal would leave x at 1.
  r.vertexNormals = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
  r.outlineWidth = 0.5f;
  DrawOutlines(*app->device, ModelPassInputsOf(*app));
  std::vector<StagingVertex> v = TriangleVertices();
  ASSERT_EQ(3u, v.size());
  EXPECT_FLOAT_EQ(1.025f, v[0].position.x);  // corner 2 first
  r.outlineWidth = 0;
  device.ClearCalls();
  DrawOutlines(*app->device, ModelPassInputsOf(*app));
  v = TriangleVertices();
  ASSERT_EQ(3u, v.size());
  EXPECT_TRUE(SameVec3(r.positions[2], v[0].position));
}

}  // namespace
}  // namespace kq
