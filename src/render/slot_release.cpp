// Release of a slot's device objects.
#include "render/slot_release.h"

#include "render/model_device_buffers.h"

namespace kq {

void ReleaseSlotResources(GraphicsDevice* device, ModelDeviceBufferTable& buffers, int slot, SlotResources& resources) {
  if (ModelDeviceBuffers* deviceBuffers = DeviceBuffersOf(buffers, slot)) ReleaseModelDeviceBuffers(device, *deviceBuffers);
  resources.buffers = ModelBuffers{};
}

}  // namespace kq
