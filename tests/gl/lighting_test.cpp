// Pixel tests of transformed vertices: per-vertex lighting with the vertex colours, specular, and
// blending between two world matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gl_fixture.h"
#include "scene/camera_light.h"

namespace kq::testing {
namespace {

struct Colour3 {
  float r, g, b;
};

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Unit(Vec3 v) {
  float length = std::sqrt(Dot(v, v));
  return {v.x / length, v.y / length, v.z / length};
}
int Byte(float value) {
  return static_cast<int>(std::lround(std::fmin(std::fmax(value, 0.0f), 1.0f) * 255.0f));
}

// The device's lighting of one vertex in camera space: white material ambient times the light's
// ambient, plus vertex diffuse times N.L times light diffuse, plus vertex specular times
// (N.H)^power where N.L > 0, H = normalize(L - normalize(P)).
Colour3 LitColour(Vec3 position, Vec3 normal, Vec3 light, Colour3 diffuse, Colour3 specular, const Light& l,
                  float power, bool withSpecular) {
  Vec3 toLight = Unit(Sub(light, position));
  float lambert = std::fmax(Dot(normal, toLight), 0.0f);
  Colour3 out{l.ambient.r + diffuse.r * lambert * l.diffuse.r,
              l.ambient.g + diffuse.g * lambert * l.diffuse.g,
              l.ambient.b + diffuse.b * lambert * l.diffuse.b};
  out = {std::fmin(out.r, 1.0f), std::fmin(out.g, 1.0f), std::fmin(out.b, 1.0f)};
  if (withSpecular && lambert > 0.0f) {
    Vec3 halfway = Unit(Sub(toLight, Unit(position)));
    float highlight = std::pow(std::fmax(Dot(normal, halfway), 0.0f), power);
    out.r += specular.r * highlight * l.specular.r;
    out.g += specular.g * highlight * l.specular.g;
    out.b += specular.b * highlight * l.specular.b;
  }
  return out;
}

Light SceneLight() {
  Light light;
  light.type = LightType::Point;
  light.diffuse = {0.8f, 0.6f, 0.4f, 0.0f};
  light.specular = {1.0f, 1.0f, 1.0f, 0.0f};
  light.ambient = {0.2f, 0.1f, 0.3f, 0.0f};
  light.position = {0.0f, 0.0f, -4.0f};
  light.direction = {1.0f, -1.0f, 1.0f};
  light.range = 65000.0f;
  light.attenuation0 = 1.0f;
  return light;
}

Material FrameMaterial() {
  Material material;
  material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  material.power = 20.0f;
  return material;
}

// A triangle facing the camera with its corners on a circle around the light's foot point, so
// every corner is lit alike and the face shows one colour.
TEST_F(GlDeviceTest, LitTriangleMatchesTheLightingFormula) {
  const Vec3 eye{0.0f, 0.0f, -10.0f};
  Device().SetTransform(TransformKind::View, LookAtLH(eye, {0, 0, 0}, {0, 1, 0}));
  Device().SetTransform(TransformKind::Projection, PerspectiveFovLH(0.7853982f, 1.0f, 1.0f, 65000.0f));
  const Light light = SceneLight();
  Device().SetLight(1, light);
  Device().LightEnable(1, true);
  Device().SetMaterial(FrameMaterial());
  Device().SetRenderState(RenderState::NormalizeNormals, 1);
  Device().SetFVF(FVF_STAGING_VERTEX);
  StagingVertex triangle[3];
  const float corners[3][2] = {{0.0f, 2.0f}, {1.7320508f, -1.0f}, {-1.7320508f, -1.0f}};
  for (int i = 0; i < 3; ++i) {
    triangle[i].position = {corners[i][0], corners[i][1], 0.0f};
    triangle[i].normal = {0.0f, 0.0f, -1.0f};
    triangle[i].diffuse = 0xFFC86432u;
    triangle[i].specular = 0xFF808080u;
  }
  const Colour3 diffuse{200 / 255.0f, 100 / 255.0f, 50 / 255.0f};
  const Colour3 specular{128 / 255.0f, 128 / 255.0f, 128 / 255.0f};
  // Camera space: the view moves everything 10 along z.
  const Vec3 position{0.0f, 2.0f, 10.0f};
  const Vec3 lightPosition{0.0f, 0.0f, 6.0f};
  const Vec3 normal{0.0f, 0.0f, -1.0f};

  struct Case {
    bool specularEnable;
    bool lighting;
  };
  for (Case c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
    SCOPED_TRACE(::testing::Message() << "specular " << c.specularEnable << " lighting " << c.lighting);
    Device().Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
    Device().SetRenderState(RenderState::SpecularEnable, c.specularEnable ? 1 : 0);
    Device().SetRenderState(RenderState::Lighting, c.lighting ? 1 : 0);
    Device().DrawPrimitiveUP(PrimitiveType::TriangleList, 1, triangle, sizeof(StagingVertex));
    Read();
    if (c.lighting) {
      Colour3 expected =
          LitColour(position, normal, lightPosition, diffuse, specular, light, 20.0f, c.specularEnable);
      EXPECT_TRUE(Near(Pixel(32, 32), Byte(expected.r), Byte(expected.g), Byte(expected.b), 2));
      EXPECT_TRUE(Near(Pixel(30, 26), Byte(expected.r), Byte(expected.g), Byte(expected.b), 2));
    } else {
      // Unlit: the vertex colours as they are, plus the vertex specular where specular is on.
      EXPECT_TRUE(Near(Pixel(32, 32), 255, 228, 178, 0));
    }
  }

  // The colour comes from the vertices, not from the material's diffuse.
  Material dark = FrameMaterial();
  dark.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
  Device().SetMaterial(dark);
  Device().SetRenderState(RenderState::Lighting, 1);
  Device().SetRenderState(RenderState::SpecularEnable, 0);
  Device().Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
  Device().DrawPrimitiveUP(PrimitiveType::TriangleList, 1, triangle, sizeof(StagingVertex));
  Read();
  Colour3 expected = LitColour(position, normal, lightPosition, diffuse, specular, light, 20.0f, false);
  EXPECT_TRUE(Near(Pixel(32, 32), Byte(expected.r), Byte(expected.g), Byte(expected.b), 2));
}

// Position, weight, normal, diffuse, u, v.
struct BlendVertex {
  Vec3 position;
  float weight = 0.0f;
  Vec3 normal;
  uint32_t diffuse = 0;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(BlendVertex) == 40);

Matrix4 Translation(float x, float y, float z) {
  Matrix4 m;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

// Turns by 90 degrees about the vertical axis through (0, 0, 0.5): +x goes to -z.
Matrix4 QuarterTurnAboutY() {
  Matrix4 m;
  m.m[0][0] = 0.0f;
  m.m[0][2] = -1.0f;
  m.m[2][0] = 1.0f;
  m.m[2][2] = 0.0f;
  m.m[3][0] = -0.5f;
  m.m[3][2] = 0.5f;
  return m;
}

TEST_F(GlDeviceTest, VertexBlendingMixesTwoWorldMatrices) {
  Device().SetRenderState(RenderState::Lighting, 0);
  Device().SetTransform(TransformKind::World, Translation(0.5f, 0.0f, 0.0f));
  Device().SetTransform(TransformKind::SecondWorld, Translation(-0.5f, 0.0f, 0.0f));
  // Three small triangles, weights 1, 0 and 0.5, at three heights.
  const float weights[3] = {1.0f, 0.0f, 0.5f};
  const float heights[3] = {0.5f, 0.0f, -0.5f};
  BlendVertex vertices[9];
  uint16_t indices[9];
  for (int t = 0; t < 3; ++t) {
    const float corners[3][2] = {{-0.1f, -0.1f}, {0.0f, 0.1f}, {0.1f, -0.1f}};
    for (int i = 0; i < 3; ++i) {
      BlendVertex& vertex = vertices[t * 3 + i];
      vertex.position = {corners[i][0], heights[t] + corners[i][1], 0.5f};
      vertex.weight = weights[t];
      vertex.diffuse = 0xFFFFFFFFu;
      indices[t * 3 + i] = static_cast<uint16_t>(t * 3 + i);
    }
  }
  DeviceHandle vertexBuffer = Device().CreateVertexBuffer(sizeof vertices, FVF_BLEND_VERTEX);
  DeviceHandle indexBuffer = Device().CreateIndexBuffer(sizeof indices);
  ASSERT_NE(vertexBuffer, 0u);
  ASSERT_NE(indexBuffer, 0u);
  std::memcpy(Device().LockBuffer(vertexBuffer), vertices, sizeof vertices);
  Device().UnlockBuffer(vertexBuffer);
  std::memcpy(Device().LockBuffer(indexBuffer), indices, sizeof indices);
  Device().UnlockBuffer(indexBuffer);
  Device().SetFVF(FVF_BLEND_VERTEX);
  Device().SetStreamSource(vertexBuffer, 0, sizeof(BlendVertex));
  Device().SetIndices(indexBuffer);

  // Clip x -> pixel: (x + 1) * 32 - 0.5, rows from y the same way downwards.
  auto drawnAt = [this](int x, int y) { return !IsBackground(x, y); };
  Device().SetRenderState(RenderState::VertexBlend, VERTEX_BLEND_ONE_WEIGHT);
  Device().DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 9, 0, 3);
  Read();
  EXPECT_TRUE(drawnAt(47, 16));  // weight 1: first world matrix, x = 0.5
  EXPECT_FALSE(drawnAt(15, 16));
  EXPECT_TRUE(drawnAt(15, 32));  // weight 0: second world matrix, x = -0.5
  EXPECT_FALSE(drawnAt(47, 32));
  EXPECT_TRUE(drawnAt(31, 48));  // weight 0.5: half way, x = 0
  EXPECT_FALSE(drawnAt(15, 48));
  EXPECT_FALSE(drawnAt(47, 48));

  // Blending off: the first world matrix alone.
  Device().Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
  Device().SetRenderState(RenderState::VertexBlend, VERTEX_BLEND_DISABLE);
  Device().DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 9, 0, 3);
  Read();
  EXPECT_TRUE(drawnAt(47, 16));
  EXPECT_TRUE(drawnAt(47, 32));
  EXPECT_TRUE(drawnAt(47, 48));
  EXPECT_FALSE(drawnAt(31, 48));
  Device().ReleaseBuffer(vertexBuffer);
  Device().ReleaseBuffer(indexBuffer);
}

// Lighting uses the blended normal: half a quarter turn tilts a facing normal by 45 degrees.
TEST_F(GlDeviceTest, VertexBlendingLightsWithTheBlendedNormal) {
  Light light;
  light.type = LightType::Directional;
  light.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  light.direction = {0.0f, 0.0f, 1.0f};
  Device().SetLight(0, light);
  Device().LightEnable(0, true);
  Device().SetMaterial(FrameMaterial());
  Device().SetRenderState(RenderState::NormalizeNormals, 1);
  Device().SetRenderState(RenderState::VertexBlend, VERTEX_BLEND_ONE_WEIGHT);
  Device().SetTransform(TransformKind::SecondWorld, QuarterTurnAboutY());
  Device().SetFVF(FVF_BLEND_VERTEX);
  for (float weight : {1.0f, 0.5f}) {
    SCOPED_TRACE(::testing::Message() << "weight " << weight);
    BlendVertex triangle[3];
    const float corners[3][2] = {{-0.4f, -0.4f}, {0.0f, 0.4f}, {0.4f, -0.4f}};
    for (int i = 0; i < 3; ++i) {
      triangle[i].position = {corners[i][0], corners[i][1], 0.5f};
      triangle[i].weight = weight;
      triangle[i].normal = {0.0f, 0.0f, -1.0f};
      triangle[i].diffuse = 0xFFFFFFFFu;
    }
    Device().Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
    Device().DrawPrimitiveUP(PrimitiveType::TriangleList, 1, triangle, sizeof(BlendVertex));
    Read();
    int expected = weight == 1.0f ? 255 : Byte(std::sqrt(0.5f));
    EXPECT_TRUE(Near(Pixel(32, 36), expected, expected, expected, 2));
  }
}

}  // namespace
}  // namespace kq::testing
