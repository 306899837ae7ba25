// The camera's matrices on the device: render hands over what the scene holds, and the
// application's camera operations do so at once, one transform per change.
#include "render/camera_transforms.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/scene_camera.h"
#include "render_fixture.h"

namespace kq {
namespace {

// Compares the matrices byte for byte rather than within a tolerance, so even 0.0f and -0.0f count
// as different. It therefore holds only for a matrix handed over unchanged or computed by exactly
// the same steps.
bool SameMatrix(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof(Matrix4)) == 0; }

class CameraTransformsTest : public testing::RenderTest {};

TEST_F(CameraTransformsTest, ViewAndProjectionGoToTheDeviceAsTheSceneHoldsThem) {
  SceneLighting scene;
  SetCameraEye(scene, 3, 4, -5);
  BuildProjection(scene, 800, 600);
  // Empties the log so that the indices 0 and 1 below can only be the two Apply calls.
  device.ClearCalls();
  ApplyViewTransform(&device, scene);
  ApplyProjectionTransform(&device, scene);
  auto calls = Calls(DeviceOp::SetTransform);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]->key, static_cast<uint32_t>(TransformKind::View));
  EXPECT_TRUE(SameMatrix(calls[0]->matrix, scene.view));
  EXPECT_EQ(calls[1]->key, static_cast<uint32_t>(TransformKind::Projection));
  EXPECT_TRUE(SameMatrix(calls[1]->matrix, scene.projection));

  ApplyViewTransform(nullptr, scene);  // no device: nothing to do
  ApplyProjectionTransform(nullptr, scene);
}

TEST_F(CameraTransformsTest, EachCameraOperationOfTheApplicationSetsOneTransform) {
  device.ClearCalls();
  SetCameraEye(App(), 0, 2, -30);
  SetCameraTarget(App(), 1, 0, 0);
  // Setting the size sends nothing by itself; ApplyProjection reads it. The aspect is 1280 / 1024
  // = 1.25, so the x scale m[0][0] must be the y scale m[1][1] divided by 1.25.
  App().backBufferWidth = 1280;
  App().backBufferHeight = 1024;
  ApplyProjection(App());
  auto calls = Calls(DeviceOp::SetTransform);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0]->key, static_cast<uint32_t>(TransformKind::View));
  // The eye was set before the target, so this first view still looks at the origin. Each recorded
  // call keeps the matrix as it was then, not the scene's later one.
  EXPECT_TRUE(SameMatrix(calls[0]->matrix, LookAtLH({0, 2, -30}, {0, 0, 0}, {0, 1, 0})));
  EXPECT_EQ(calls[1]->key, static_cast<uint32_t>(TransformKind::View));
  EXPECT_TRUE(SameMatrix(calls[1]->matrix, App().scene.view));
  EXPECT_EQ(calls[2]->key, static_cast<uint32_t>(TransformKind::Projection));
  EXPECT_FLOAT_EQ(calls[2]->matrix.m[0][0], App().scene.projection.m[1][1] / 1.25f);
  EXPECT_EQ(calls.size(), device.Calls().size()) << "nothing else reaches the device";
}

}  // namespace
}  // namespace kq
