// Release of the device objects a model slot's resources name, done when the slot frees them.
#pragma once

#include "scene/slot_resources.h"

namespace kq {

class GraphicsDevice;
struct ModelDeviceBufferTable;

// Releases the slot's vertex and index buffers (the bone-pair batches' too) and empties its
// buffers block; the block itself stays. Without a device only the handles go.
void ReleaseSlotResources(GraphicsDevice* device, ModelDeviceBufferTable& buffers, int slot, SlotResources& resources);

}  // namespace kq
