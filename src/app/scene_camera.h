// The camera operations of the application: the scene's camera values change and the device
// receives the new view or projection at once.
#pragma once

namespace kq {

struct AppState;

// Each stores the point, rebuilds the view and hands it to the device.
void SetCameraEye(AppState& app, float x, float y, float z);
void SetCameraTarget(AppState& app, float x, float y, float z);
// Builds the projection from the back-buffer size and hands it to the device.
void ApplyProjection(AppState& app);

}  // namespace kq
