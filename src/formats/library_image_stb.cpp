// Images decoded by stb_image (Debian's shared build): TGA, and BMP with 16, 24 or 32 bits a pixel.
#include <stb/stb_image.h>

#include <climits>
#include <cstdint>
#include <span>

#include "formats/library_image_decoders.h"

namespace kq {
namespace {

uint32_t Le16(std::span<const uint8_t> b, size_t at) { return b[at] | (uint32_t{b[at + 1]} << 8); }
uint32_t Le32(std::span<const uint8_t> b, size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

// The fewest bytes a file of this header can hold its pixels in; 0 when the header says nothing
// that bounds it. stb_image decodes a short file as if the rest were there, so without this a
// few bytes claiming thousands of pixels would be decoded, stretched and mipped in full.
uint64_t LeastBytesForPixels(std::span<const uint8_t> bytes, uint64_t width, uint64_t rows) {
  if (bytes.size() >= 34 && bytes[0] == 'B' && bytes[1] == 'M') {
    uint32_t compression = Le32(bytes, 30);
    if (compression != 0 && compression != 3) return 0;  // BI_RGB and BI_BITFIELDS only
    uint64_t bits = Le16(bytes, 28);
    uint64_t stride = (width * bits + 31) / 32 * 4;
    return uint64_t{Le32(bytes, 10)} + stride * rows;
  }
  if (bytes.size() < 18) return 0;
  // TGA: header, image id, colour map, then the pixels; a run-length packet covers at most 128
  // pixels with a header byte and at least one pixel.
  uint64_t pixelBytes = (uint64_t{bytes[16]} + 7) / 8;
  uint64_t mapBytes = bytes[1] == 1 ? uint64_t{Le16(bytes, 5)} * ((uint64_t{bytes[7]} + 7) / 8) : 0;
  uint64_t head = 18 + uint64_t{bytes[0]} + mapBytes;
  uint64_t pixels = width * rows;
  uint8_t type = bytes[2];
  if (type == 1 || type == 2 || type == 3) return head + pixels * pixelBytes;
  if (type == 9 || type == 10 || type == 11) return head + (pixels + 127) / 128 * (1 + pixelBytes);
  return 0;
}

}  // namespace

bool DecodeStbImage(std::span<const uint8_t> bytes, TextureLevel& out) {
  out = TextureLevel{};
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return false;
  int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  // The header first, so that an absurd size is refused before anything is allocated.
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) return false;
  // The header's height of a top-down BMP is negative here.
  int64_t rows = height < 0 ? -int64_t{height} : height;
  if (!TextureSidesAcceptable(width, rows)) return false;
  if (LeastBytesForPixels(bytes, static_cast<uint64_t>(width), static_cast<uint64_t>(rows)) > bytes.size()) {
    return false;
  }
  stbi_uc* rgba = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
  if (rgba == nullptr) return false;
  if (!TextureSidesAcceptable(width, height)) {
    stbi_image_free(rgba);
    return false;
  }
  out.width = width;
  out.height = height;
  out.argb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const stbi_uc* p = rgba;
  for (uint32_t& texel : out.argb) {
    texel = PackArgb(p[3], p[0], p[1], p[2]);
    p += 4;
  }
  stbi_image_free(rgba);
  return true;
}

}  // namespace kq
