// Images decoded by stb_image (Debian's shared build): TGA, and BMP with 16, 24 or 32 bits a pixel.
#include <stb/stb_image.h>

#include <climits>

#include "formats/library_image_decoders.h"

namespace kq {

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
