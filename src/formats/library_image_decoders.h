// The decoders behind the library loader, one per file format. Each turns a whole file's bytes
// into packed A, R, G, B pixels, rows from the top, and refuses (false, `out` empty) damaged
// files and sides outside 1..MAX_TEXTURE_SIDE.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/texture_image.h"

namespace kq {

// BMP: palette images (1, 4 and 8 bits, plain or run-length coded) decoded here, 16, 24 and 32
// bits through stb_image.
bool DecodeBmpImage(std::span<const uint8_t> bytes, TextureLevel& out);

// Files stb_image reads (used for TGA and the BMP variants above), converted to A, R, G, B.
bool DecodeStbImage(std::span<const uint8_t> bytes, TextureLevel& out);

bool DecodeJpegImage(std::span<const uint8_t> bytes, TextureLevel& out);

bool DecodePngImage(std::span<const uint8_t> bytes, TextureLevel& out);

// True when the sides are within 1..MAX_TEXTURE_SIDE.
inline bool TextureSidesAcceptable(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= MAX_TEXTURE_SIDE && height <= MAX_TEXTURE_SIDE;
}

}  // namespace kq
