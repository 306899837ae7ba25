// The scene camera's view and projection handed to the graphics device.
#pragma once

#include "scene/camera_light.h"

namespace kq {

class GraphicsDevice;

// Each sets the device transform from the matrix the scene holds; nothing without a device.
void ApplyViewTransform(GraphicsDevice* device, const SceneLighting& scene);
void ApplyProjectionTransform(GraphicsDevice* device, const SceneLighting& scene);

}  // namespace kq
