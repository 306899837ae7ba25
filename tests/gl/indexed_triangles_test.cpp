// Triangles drawn from memory as shared vertices and indices against the spelled-out list: the same
// bytes on the GL device, for single draws and for whole models of every kind of group.
#include <gtest/gtest.h>

#include <vector>

#include "gl_fixture.h"
#include "render/model_drawing.h"
#include "scene/camera_light.h"
#include "scene/model_slots.h"
#include "support/model_tables.h"
#include "testing/losing_device.h"

namespace kq::testing {
namespace {

// Sets view, projection, a point light in slot 1 and a white material through the GraphicsDevice
// interface, so that one function prepares both the GL device and the forwarding one. The eye
// stands 4 units before the origin with a 45 degree field of view, so at z = 0 about 1.66 units
// show to either side and the shapes up to 1.5 wide fit. Whether lighting is on is not set here.
void SetCamera(GraphicsDevice& d) {
  d.SetTransform(TransformKind::View, LookAtLH({0, 0, -4}, {0, 0, 0}, {0, 1, 0}));
  d.SetTransform(TransformKind::Projection, PerspectiveFovLH(0.7853982f, 1.0f, 1.0f, 100.0f));
  Light light;
  light.type = LightType::Point;
  light.position = {-2, 3, -5};
  light.diffuse = {1, 1, 1, 1};
  light.ambient = {0.2f, 0.2f, 0.2f, 1};
  light.range = 100;
  light.attenuation0 = 1;
  d.SetLight(1, light);
  d.LightEnable(1, true);
  Material material;
  material.diffuse = {1, 1, 1, 1};
  material.ambient = {1, 1, 1, 1};
  material.specular = {1, 1, 1, 1};
  material.power = 8;
  d.SetMaterial(material);
}

// Must be called with a scene open: it ends that scene for the read and begins another, so the
// caller can go on drawing. A failed read is recorded as a test failure but does not stop the
// test.
std::vector<uint8_t> ReadAll(GlDevice& d) {
  std::vector<uint8_t> rgba;
  d.EndScene();
  EXPECT_TRUE(d.ReadBackBuffer(rgba));
  d.BeginScene();
  return rgba;
}

// Counts the pixels whose red, green or blue differ from the cleared background; alpha is left
// out. An empty picture gives 0. A pixel drawn in exactly the background's colour is not counted,
// so the tests use the result only as a lower bound or for a blank picture.
int Drawn(const std::vector<uint8_t>& rgba) {
  int drawn = 0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const uint32_t pixel = rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2];
    drawn += pixel != (GL_TEST_BACKGROUND & 0xFFFFFFu) ? 1 : 0;
  }
  return drawn;
}

// The position doubles as the uv, and the normal looks towards the eye at negative z. A non-zero
// nx tilts it sideways without bringing it back to unit length, so corners are lit differently.
StagingVertex Vertex(float x, float y, float z, uint32_t diffuse, float nx = 0.0f) {
  StagingVertex v;
  v.position = {x, y, z};
  v.normal = {nx, 0.0f, -1.0f};
  v.diffuse = diffuse;
  v.specular = 0xFF303030u;
  v.u = x;
  v.v = y;
  return v;
}

TEST_F(GlDeviceTest, IndexedTrianglesFromMemoryDrawTheBytesOfTheSpelledOutList) {
  GlDevice& d = Device();
  SetCamera(d);
  d.SetRenderState(RenderState::SpecularEnable, 1);
  // The last triangle, 7 6 5, winds the other way from the rest; with culling on, one of the two
  // windings would be missing from both pictures.
  d.SetRenderState(RenderState::CullMode, CULL_NONE);
  // Two overlapping fans of shared, differently coloured corners at different depths.
  const std::vector<StagingVertex> vertices = {
      Vertex(-1.5f, -1, 0, 0xFFFF0000u),        Vertex(-1.5f, 1, 0, 0xFF00FF00u, 0.3f),
      Vertex(0.5f, 1, 0, 0xFF0000FFu),          Vertex(0.5f, -1, 0.5f, 0xFFFFFF00u),
      Vertex(-0.5f, -1.2f, -0.3f, 0x80FF00FFu), Vertex(-0.5f, 0.8f, 0.2f, 0xFF00FFFFu, -0.5f),
      Vertex(1.4f, 0.8f, -0.2f, 0xFFFFFFFFu),   Vertex(1.4f, -1.2f, 0.1f, 0xFF808080u)};
  // Fifteen indices make five triangles: the fans 0-3 and 4-7, then corners of the second fan
  // again in another order. The order shows under flat shading, where one corner gives the whole
  // face its colour.
  const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 7, 6, 5};
  std::vector<StagingVertex> spelled;
  for (uint16_t i : indices) spelled.push_back(vertices[i]);
  for (uint32_t shade : {SHADE_GOURAUD, SHADE_FLAT}) {
    for (uint32_t lighting : {0u, 1u}) {
      d.SetRenderState(RenderState::ShadeMode, shade);
      d.SetRenderState(RenderState::Lighting, lighting);
      d.Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
      d.SetFVF(FVF_STAGING_VERTEX);
      d.DrawPrimitiveUP(PrimitiveType::TriangleList, 5, spelled.data(), sizeof(StagingVertex));
      const std::vector<uint8_t> expected = ReadAll(d);
      // Two blank pictures would be equal as well, so the reference must cover a good part of the
      // 4096 pixels first.
      EXPECT_GT(Drawn(expected), 1000);

      // The depth has to go as well as the colour; otherwise the second draw would be tested
      // against the depths the first one left.
      d.Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
      d.SetFVF(FVF_STAGING_VERTEX);
      d.DrawIndexedTrianglesUP(5, indices.data(), static_cast<uint32_t>(vertices.size()), vertices.data(),
                               sizeof(StagingVertex));
      EXPECT_TRUE(ReadAll(d) == expected) << "shade " << shade << ", lighting " << lighting;
    }
  }
  // An index past the vertices refuses the draw.
  d.Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
  // With a count of 7 the valid indices are 0 to 6. Only the fourth and fifth triangles use index
  // 7, yet nothing may appear: the whole call is refused, not just the triangles at fault.
  d.DrawIndexedTrianglesUP(5, indices.data(), 7, vertices.data(), sizeof(StagingVertex));
  EXPECT_EQ(0, Drawn(ReadAll(d)));
}

// Groups of every kind the indexed faces are built for: plain, mirrored, double-sided, flat, with
// vertex colours, triangles beside quads, in a slot of its own and in the invisible-front slot.
void BuildModels(ModelTables& tables) {
  const int slots[2] = {5, INVISIBLE_FRONT_SLOT};
  for (int s = 0; s < 2; ++s) {
    Model3_Init(*tables.models, slots[s]);
    ModelRecord& r = *SlotRecord(*tables.models, slots[s]);
    const int columns = 4;
    for (int y = 0; y < columns; ++y) {
      for (int x = 0; x < columns; ++x) {
        // A 4 x 4 grid, with depths that step through 0, 0.05, 0.1 and 0.15 so that the surface is
        // uneven: x = 1, y = 2 gives 5 % 4 = 1 and so 0.05.
        r.positions.push_back({x * 0.5f - 0.2f, y * 0.5f - 0.75f, 0.05f * ((x * 3 + y) % 4)});
        r.normals.push_back({0.2f * (x - 1), 0.1f * (y - 1), -1.0f});
        r.colors.push_back({60.0f * x, 255.0f - 50.0f * y, 128.0f, 255.0f});
        r.uvs.push_back({x / 3.0f, y / 3.0f});
      }
    }
    r.vertexCount = r.normalCount = r.colorCount = r.uvCount = static_cast<uint16_t>(r.positions.size());
    // The per-vertex arrays are kept as long as the positions, since they are indexed by the same
    // vertex numbers.
    r.skin.assign(r.positions.size(), VertexSkin{});
    r.deformedPositions.assign(r.positions.size(), Vec3{});
    r.vertexNormals.assign(r.positions.size(), Vec3{});
    r.useVertexColors = s == 0 ? 1 : 0;
    r.groupCount = 4;
    // The defaults come first, as they would overwrite the settings made below.
    for (int g = 0; g < r.groupCount; ++g) SetGroupDefaults(r.groups[g], g);
    r.groups[1].mirror = 1;
    r.groups[2].doubleSided = 1;
    r.groups[2].specularEnabled = 1;
    r.groups[3].displayMode = 3;
    r.groups[3].mirror = 1;
    r.groups[3].doubleSided = 1;
    for (int y = 0; y + 1 < columns; ++y) {
      for (int x = 0; x + 1 < columns; ++x) {
        // The cell's first corner; x = 1, y = 2 gives v = 9 and the quad 9, 13, 14, 10.
        const auto v = static_cast<uint16_t>(y * columns + x);
        const uint16_t quad[4] = {v, static_cast<uint16_t>(v + columns),
                                  static_cast<uint16_t>(v + columns + 1), static_cast<uint16_t>(v + 1)};
        Face face;
        face.used = 1;
        // Cells (0, 0), (2, 1) and (1, 2) become triangles and the other six quads; a triangle
        // leaves its fourth corner unset.
        face.cornerCount = (x + y) % 3 == 0 ? 3 : 4;
        // One number serves for all four indices of a corner because the model's arrays run in
        // parallel.
        for (int c = 0; c < face.cornerCount; ++c) face.corners[c] = {quad[c], quad[c], quad[c], quad[c]};
        // Every group gets at least one face, but group 3 has only the middle cell, where (1 + 2)
        // % 4 = 3.
        face.group = (x + 2 * y) % 4;
        face.normal = {0.1f * x, 0.0f, -1.0f};
        r.faces.push_back(face);
      }
    }
    r.faceCount = static_cast<int32_t>(r.faces.size());
    r.lightingEnabled = 1;
    r.fillMode = 2;
    SetModelPosition(*tables.models, slots[s], s == 0 ? -1.0f : 0.2f, 0.0f, 0.0f);
  }
}

TEST_F(GlDeviceTest, ModelsDrawnIndexedDrawTheBytesOfTheSpelledOutLists) {
  GlDevice& d = Device();
  ModelTables tables;
  BuildModels(tables);
  // A device in front of the GL one that is never lost forwards every call, but offers only the
  // interface's own drawing: the model pass hands it the spelled-out lists.
  LosingDevice spelledOut(d);
  // If the wrapper offered indexed drawing too, both pictures could come from the same path and
  // their equality would prove nothing.
  ASSERT_FALSE(spelledOut.DrawsIndexedFromMemory());
  // Culled, the mirror copies' winding shows; not culled, the back faces drawn over the fronts.
  for (uint32_t cull : {CULL_COUNTER_CLOCKWISE, CULL_NONE}) {
    std::vector<uint8_t> pictures[2];
    GraphicsDevice* devices[2] = {&spelledOut, &d};
    for (int i = 0; i < 2; ++i) {
      GraphicsDevice& device = *devices[i];
      device.Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
      // Camera and states are set anew for each picture, so whatever the previous model pass
      // changed cannot make the two differ.
      SetCamera(device);
      device.SetRenderState(RenderState::CullMode, cull);
      device.SetRenderState(RenderState::AlphaBlendEnable, 1);
      device.SetRenderState(RenderState::SrcBlend, BLEND_SRC_ALPHA);
      device.SetRenderState(RenderState::DestBlend, BLEND_INV_SRC_ALPHA);
      DrawModelSlots(device, ModelPassInputsOf(tables));
      // Both pictures are read from the GL device, as the wrapper draws into it.
      pictures[i] = ReadAll(d);
    }
    EXPECT_GT(Drawn(pictures[0]), 500) << "cull " << cull;
    int differing = 0;
    for (size_t i = 0; i < pictures[0].size() && i < pictures[1].size(); ++i)
      differing += pictures[0][i] != pictures[1][i] ? 1 : 0;
    EXPECT_TRUE(pictures[0] == pictures[1]) << "cull " << cull << ": " << differing << " bytes differ";
  }
}

}  // namespace
}  // namespace kq::testing
