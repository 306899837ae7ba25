// The load-texture operation every texture user shares: an image file decoded by its reader and
// made into a device texture in a destination handle, with the image's own size reported.
#pragma once

#include <string_view>

#include "display/device_types.h"
#include "formats/texture_image.h"

namespace kq {

struct AppState;
class GraphicsDevice;

// A texture of every level of `image` (level 0 and its mip chain, as the reader built them); 0
// when the image is empty or the device refuses it.
DeviceHandle CreateDeviceTexture(GraphicsDevice& device, const TextureImage& image);

// Loads `fileName` into `destination`: an empty name does nothing and reports false. Otherwise the
// texture in `destination` is released first, the file is decoded and, when the player has a
// device, made into a texture there. True when that worked, with the image's own size (not the
// texture's) in `width` and `height`; false with (0, 0) and `destination` empty when the file is
// missing or damaged or the device refused the texture. Without a device a decoded file counts as
// loaded: `destination` stays empty and only the size is kept, not the pixels.
//
// Textures keep their contents across a device reset (the device keeps them, as the managed pool
// did), so nothing here is ever reloaded.
bool LoadTexture(AppState& app, DeviceHandle& destination, std::string_view fileName, float& width,
                 float& height);

}  // namespace kq
