// Decodes an image file's bytes into a texture record: KQI and PSD files by the player's own
// readers, chosen by the exact extension, every other file through the library loader.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "formats/texture_image.h"

namespace kq {

enum class TextureReader : uint8_t { Library, Kqi, Psd };

// The reader a file name asks for: the text after the last "." compared exactly (case counts)
// with "kqi", "KQI", "psd" and "PSD"; anything else is for the library loader.
TextureReader TextureReaderForName(std::string_view name);

// Decodes the whole file `bytes` by the reader its name `name` (cp932) asks for. Empty when no
// reader makes a texture of it (a PSD file the own reader refuses is tried by the library loader).
// Failures carry no message.
TextureImage DecodeTextureFile(std::span<const uint8_t> bytes, std::string_view name);

}  // namespace kq
