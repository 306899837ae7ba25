// View and projection transforms on the device.
#include "render/camera_transforms.h"

#include "display/graphics_device.h"

namespace kq {

void ApplyViewTransform(GraphicsDevice* device, const SceneLighting& scene) {
  if (device != nullptr) device->SetTransform(TransformKind::View, scene.view);
}

void ApplyProjectionTransform(GraphicsDevice* device, const SceneLighting& scene) {
  if (device != nullptr) device->SetTransform(TransformKind::Projection, scene.projection);
}

}  // namespace kq
