// Release of the device objects a model slot's resources name, done when the slot frees them.
#pragma once

#include "scene/slot_resources.h"

namespace kq {

class GraphicsDevice;

// Releases every device object the block holds (vertex and index buffers, the bone-pair batches'
// buffers, textures) and empties it; the block itself stays. Without a device only the handles go.
void ReleaseSlotResources(GraphicsDevice* device, SlotResources& resources);

}  // namespace kq
