// The scene camera's view and projection handed to the device.
#pragma once

namespace kq {

class GraphicsDevice;
struct SceneLighting;

// Sets the device's view transform to the scene's view (nothing without a device).
void ApplyViewTransform(GraphicsDevice* device, const SceneLighting& scene);

// Sets the device's projection transform to the scene's projection (nothing without a device).
void ApplyProjectionTransform(GraphicsDevice* device, const SceneLighting& scene);

}  // namespace kq
