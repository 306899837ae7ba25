// Device textures made from decoded images, and their release.
#pragma once

#include "display/device_types.h"
#include "formats/texture_image.h"

namespace kq {

class GraphicsDevice;

// A texture of every level of `image` (level 0 and its mip chain, as the reader built them); 0
// when the image is empty or the device refuses it.
DeviceHandle CreateDeviceTexture(GraphicsDevice& device, const TextureImage& image);

// Releases the texture in `texture` when there is a device and a texture, and empties the handle.
void ReleaseDeviceTexture(GraphicsDevice* device, DeviceHandle& texture);

}  // namespace kq
