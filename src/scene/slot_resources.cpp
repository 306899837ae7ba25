// Release of a slot's device objects.
#include "scene/slot_resources.h"

#include "app/app_state.h"
#include "display/graphics_device.h"

namespace kq {

void ReleaseSlotResources(AppState& app, SlotResources& resources) {
  GraphicsDevice* device = app.device;
  for (int i = 0; i < MAX_GROUPS; ++i) {
    if (device != nullptr && resources.vertexBuffers[i] != 0)
      device->ReleaseBuffer(resources.vertexBuffers[i]);
    if (device != nullptr && resources.indexBuffers[i] != 0) device->ReleaseBuffer(resources.indexBuffers[i]);
    resources.vertexBuffers[i] = 0;
    resources.indexBuffers[i] = 0;
    resources.bufferCounts[i] = 0;
  }
  for (DeviceHandle& texture : resources.textures) {
    if (device != nullptr && texture != 0) device->ReleaseTexture(texture);
    texture = 0;
  }
  resources.buffers = ModelBuffers{};
}

}  // namespace kq
