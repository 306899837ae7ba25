// The library loader: BMP, TGA, JPEG, PNG and DDS files, told apart by their content, made into a
// 32-bit texture stretched to powers of two by point sampling, with a full point-sampled mip chain
// and the colour key that makes opaque black transparent.
#pragma once

#include <cstdint>
#include <span>

#include "formats/texture_image.h"

namespace kq {

enum class LibraryImageFormat : uint8_t { Unknown, Bmp, Tga, Jpeg, Png, Dds };

// The format the bytes hold, by their signature (TGA, which has none, by a plausible header).
LibraryImageFormat DetectLibraryImageFormat(std::span<const uint8_t> bytes);

// Fills `out` from an image file's bytes; false (and `out` empty) when the format is unknown or
// the file is damaged or larger than MAX_TEXTURE_SIDE on a side. `out` reports the file's own
// size as sourceWidth x sourceHeight. With `colourKey`, every texel that is exactly
// COLOUR_KEY_ARGB becomes transparent black.
bool DecodeLibraryImage(std::span<const uint8_t> bytes, TextureImage& out, bool colourKey = true);

}  // namespace kq
