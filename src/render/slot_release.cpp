// Release of a slot's device objects.
#include "render/slot_release.h"

#include "animation/model_buffer_build.h"
#include "display/graphics_device.h"

namespace kq {

void ReleaseSlotResources(GraphicsDevice* device, SlotResources& resources) {
  ReleaseModelBuffers(device, resources);
  for (DeviceHandle& texture : resources.textures) {
    if (device != nullptr && texture != 0) device->ReleaseTexture(texture);
    texture = 0;
  }
  resources.buffers = ModelBuffers{};
}

}  // namespace kq
