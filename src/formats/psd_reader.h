// Reader of the Photoshop subset the player understands itself: 8-bit RGB, raw or PackBits, the
// merged image's first four channels as red, green, blue and alpha.
#pragma once

#include <cstdint>
#include <span>

#include "formats/texture_image.h"

namespace kq {

constexpr int PSD_MAX_CHANNELS = 16;

// Fills `out` with a one-level texture of the rounded size, the image in its top-left corner and
// transparent black beside it. False (and `out` empty) when the file is outside the subset
// (signature, version, channel count, depth, colour mode, compression) or damaged; the caller then
// hands the file to the library loader.
bool DecodePsd(std::span<const uint8_t> bytes, TextureImage& out);

}  // namespace kq
