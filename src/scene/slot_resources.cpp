// Release of a slot's device objects.
#include "scene/slot_resources.h"

#include "animation/model_buffer_build.h"
#include "app/app_state.h"
#include "display/graphics_device.h"

namespace kq {

void ReleaseSlotResources(AppState& app, SlotResources& resources) {
  GraphicsDevice* device = app.device;
  ReleaseModelBuffers(device, resources);
  for (DeviceHandle& texture : resources.textures) {
    if (device != nullptr && texture != 0) device->ReleaseTexture(texture);
    texture = 0;
  }
  resources.buffers = ModelBuffers{};
}

}  // namespace kq
