// Camera changes applied to the scene values and then to the device.
#include "app/scene_camera.h"

#include "app/app_state.h"
#include "render/camera_transforms.h"
#include "scene/camera_light.h"

namespace kq {

void SetCameraEye(AppState& app, float x, float y, float z) {
  SetCameraEye(app.scene, x, y, z);
  ApplyViewTransform(app.device, app.scene);
}

void SetCameraTarget(AppState& app, float x, float y, float z) {
  SetCameraTarget(app.scene, x, y, z);
  ApplyViewTransform(app.device, app.scene);
}

void ApplyProjection(AppState& app) {
  BuildProjection(app.scene, app.backBufferWidth, app.backBufferHeight);
  ApplyProjectionTransform(app.device, app.scene);
}

}  // namespace kq
