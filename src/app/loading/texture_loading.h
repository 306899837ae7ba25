// The load-texture operations every texture user shares: an image file read through the file
// system, decoded by its reader and made into a device texture in a destination handle, with the
// image's own size reported.
#pragma once

#include <cstdint>
#include <string_view>

#include "display/device_types.h"
#include "formats/texture_image.h"

namespace kq {

struct AppState;
class FileSystem;
class GraphicsDevice;

// Reads `name` (cp932, resolved by `files`) and decodes it by the reader its name asks for into
// `out`. False, with `out` empty, when the name is empty, the file cannot be read, or no reader
// makes a texture of it. Failures carry no message.
bool LoadTextureFile(const FileSystem& files, std::string_view name, TextureImage& out);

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
// The same on the file system and device it is given (no device: only the size is kept).
bool LoadTexture(const FileSystem* files, GraphicsDevice* device, DeviceHandle& destination,
                 std::string_view fileName, float& width, float& height);

// The library loader alone (BMP, TGA, JPEG, PNG, DDS told apart by content), with the colour key
// that makes opaque black transparent: the loader 2D animations and KQB models use. Releases the
// texture in `destination`, then decodes `fileName` and makes it into a texture there. True with
// the image file's own size; false with `destination` empty and the size (0, 0) when the file is
// missing or undecodable or the device refuses it. Without a device a decoded file counts as
// loaded and only its size is kept.
bool LoadLibraryTexture(AppState& app, DeviceHandle& destination, std::string_view fileName, int32_t& width,
                        int32_t& height);

}  // namespace kq
