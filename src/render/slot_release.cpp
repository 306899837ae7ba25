// Release of a slot's device objects.
#include "render/slot_release.h"

#include "animation/model_buffer_build.h"
#include "display/graphics_device.h"

namespace kq {

void ReleaseSlotResources(GraphicsDevice* device, SlotResources& resources) {
  ReleaseModelBuffers(device, resources);
  resources.buffers = ModelBuffers{};
}

}  // namespace kq
