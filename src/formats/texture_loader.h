// Loads an image file named by content into a texture record: KQI and PSD files by the player's
// own readers, chosen by the exact extension, every other file through the library loader.
#pragma once

#include <string_view>

#include "formats/texture_image.h"

namespace kq {

class FileSystem;

enum class TextureReader : uint8_t { Library, Kqi, Psd };

// The reader a file name asks for: the text after the last "." compared exactly (case counts)
// with "kqi", "KQI", "psd" and "PSD"; anything else is for the library loader.
TextureReader TextureReaderForName(std::string_view name);

// Reads `name` (cp932, resolved by `files`) and fills `out`. False, with `out` empty, when the
// name is empty, the file cannot be read, or no reader makes a texture of it (a PSD file the own
// reader refuses is tried by the library loader). Failures carry no message.
bool LoadTextureFile(const FileSystem& files, std::string_view name, TextureImage& out);

}  // namespace kq
