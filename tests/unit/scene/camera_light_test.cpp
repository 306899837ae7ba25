// Camera view and projection matrices, and the light and fade setters.
#include "scene/camera_light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace kq {
namespace {

// Checks the camera setters and matrices through a SceneLighting built afresh by each test or
// case. View tests either push points through a matrix with Transform, or compare the stored view
// with one built directly. Transform treats a point as a row vector with w = 1, so translation
// sits in row 3, and it drops w, which suits view matrices but not the projection.
Vec3 Transform(const Matrix4& m, const Vec3& p) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

TEST(CameraLight, LookAtPutsTheTargetStraightAheadLeftHanded) {
  Matrix4 view = LookAtLH({10, 0, 0}, {0, 0, 0}, {0, 1, 0});
  Vec3 target = Transform(view, {0, 0, 0});
  EXPECT_NEAR(target.x, 0, 1e-6);
  EXPECT_NEAR(target.y, 0, 1e-6);
  EXPECT_NEAR(target.z, 10, 1e-6);
  // Looking down -x with y up, +z lies to the right in a left-handed frame.
  Vec3 right = Transform(view, {0, 0, 1});
  EXPECT_NEAR(right.x, 1, 1e-6);
  EXPECT_NEAR(Transform(view, {0, 1, 0}).y, 1, 1e-6);
}

TEST(CameraLight, DegenerateLookAtKeepsTheStoredValues) {
  SceneLighting scene;
  SetCameraEye(scene, 1, 2, 3);
  // Eye and target now coincide, so there is no viewing direction; the test asks only that both
  // stored points survive.
  SetCameraTarget(scene, 1, 2, 3);
  EXPECT_EQ(scene.eye.y, 2.0f);
  EXPECT_EQ(scene.target.z, 3.0f);
}

TEST(CameraLight, EyeAndTargetEachRebuildTheViewFromAllThreeVectors) {
  SceneLighting scene;
  SetCameraEye(scene, 4, 5, -6);
  Matrix4 afterEye = LookAtLH({4, 5, -6}, {0, 0, 0}, {0, 1, 0});
  // The comparison is bit for bit, so the expected matrix comes from the same function, using the
  // default target at the origin and +y as up.
  EXPECT_EQ(std::memcmp(&scene.view, &afterEye, sizeof(Matrix4)), 0);
  SetCameraTarget(scene, 1, -1, 2);
  Matrix4 afterTarget = LookAtLH({4, 5, -6}, {1, -1, 2}, {0, 1, 0});
  EXPECT_EQ(std::memcmp(&scene.view, &afterTarget, sizeof(Matrix4)), 0);
}

TEST(CameraLight, PerspectiveFollowsTheBackBufferAspect) {
  struct Case {
    int width, height;
    float aspect;
  } cases[] = {{640, 480, 4.0f / 3.0f}, {800, 600, 4.0f / 3.0f}, {1280, 1024, 1.25f}};
  for (const Case& c : cases) {
    SceneLighting scene;
    BuildProjection(scene, c.width, c.height);
    const Matrix4& p = scene.projection;
    float yScale = 1.0f / std::tan(0.7853982f / 2.0f);
    EXPECT_FLOAT_EQ(p.m[1][1], yScale);
    EXPECT_FLOAT_EQ(p.m[0][0], yScale / c.aspect) << c.width;
    // Near plane 1 and far plane 65000: depth 1 maps to 0, and depth 65000 maps to 1 after the
    // divide by w, which is the depth itself.
    EXPECT_FLOAT_EQ(p.m[2][2], 65000.0f / 64999.0f);
    EXPECT_FLOAT_EQ(p.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(p.m[3][2], -65000.0f / 64999.0f);
    EXPECT_EQ(p.m[3][3], 0.0f);
  }
}

TEST(CameraLight, FadeValueIsWrittenOnlyWhenItChanges) {
  SceneLighting scene;
  SetFadeValue(scene, 0.5f);
  EXPECT_EQ(scene.fadeValue, 0.5f);
  scene.fadeValue = 0.25f;  // a write would restore 0.5
  // The request is compared with the last value passed in, not with the field, which holds 0.25
  // here.
  SetFadeValue(scene, 0.5f);
  EXPECT_EQ(scene.fadeValue, 0.25f);
  SetFadeValue(scene, 0.6f);
  EXPECT_EQ(scene.fadeValue, 0.6f);
}

}  // namespace
}  // namespace kq
