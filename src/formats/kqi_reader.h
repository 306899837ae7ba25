// Reader of the kit's raw KQI images: a 16-byte header and 32-bit pixels, made into a one-level
// texture of the rounded size by nearest-neighbour resampling.
#pragma once

#include <cstdint>
#include <span>

#include "formats/texture_image.h"

namespace kq {

constexpr size_t KQI_HEADER_SIZE = 16;

// Fills `out` from the bytes of a KQI file; false (and `out` empty) for a damaged file: a short
// header, a side below 1 or above MAX_TEXTURE_SIDE, or fewer pixel bytes than the header promises.
bool DecodeKqi(std::span<const uint8_t> bytes, TextureImage& out);

}  // namespace kq
