// Release of a slot's device objects.
#include "scene/slot_resources.h"

#include "animation/model_buffer_build.h"
#include "app/app_state.h"
#include "display/graphics_device.h"

namespace kq {

void ReleaseSlotResources(AppState& app, SlotResources& resources) {
  GraphicsDevice* device = app.device;
  ReleaseModelBuffers(device, resources);
  resources.buffers = ModelBuffers{};
}

}  // namespace kq
