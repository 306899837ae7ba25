// Release of a slot's device objects.
#include "scene/slot_resources.h"

#include "app/app_state.h"
#include "display/graphics_device.h"
#include "render/model_device_buffers.h"

namespace kq {

// Releases the slot's device buffers and textures, then resets its per-mode structures. Each
// handle is zeroed even without a device, so a repeated call finds no texture left to release.
void ReleaseSlotResources(AppState& app, int slot, SlotResources& resources) {
  GraphicsDevice* device = app.device;
  if (ModelDeviceBuffers* buffers = DeviceBuffersOf(*app.modelBuffers, slot))
    ReleaseModelDeviceBuffers(device, *buffers);
  for (DeviceHandle& texture : resources.textures) {
    if (device != nullptr && texture != 0) device->ReleaseTexture(texture);
    texture = 0;
  }
  resources.buffers = ModelBuffers{};
}

}  // namespace kq
