// Reader of DirectDraw Surface files: the header, uncompressed pixel formats described by bit
// masks, and DXT1, DXT3 and DXT5 blocks (decoded by libsquish), with the mip levels the file stores.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/texture_image.h"

namespace kq {

constexpr size_t DDS_HEADER_SIZE = 128;  // the "DDS " magic and the 124-byte surface header

// Fills `levels` with the top level and every following mip level the file holds completely, each
// as A, R, G, B words. False (and `levels` empty) when the file is not a DDS of a supported pixel
// format, is a volume texture, has a side outside 1..MAX_TEXTURE_SIDE, or lacks the top level's data.
bool DecodeDds(std::span<const uint8_t> bytes, std::vector<TextureLevel>& levels);

}  // namespace kq
