// Textures made by the library loader alone (BMP, TGA, JPEG, PNG, DDS told apart by content), with
// the colour key that makes opaque black transparent: the loader 2D animations and KQB models use.
#pragma once

#include <cstdint>
#include <string_view>

#include "display/device_types.h"

namespace kq {

struct AppState;

// Releases the texture in `destination`, then decodes `fileName` with the library loader and makes
// it into a texture there. True with the image file's own size; false with `destination` empty and
// the size (0, 0) when the file is missing or undecodable or the device refuses it. Without a
// device a decoded file counts as loaded and only its size is kept.
bool LoadLibraryTexture(AppState& app, DeviceHandle& destination, std::string_view fileName, int32_t& width,
                        int32_t& height);

}  // namespace kq
