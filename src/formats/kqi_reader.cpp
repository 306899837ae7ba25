// KQI images: header (two words the player ignores, width, height), then rows from the top, each
// pixel stored blue, green, red, alpha, i.e. one little-endian A, R, G, B word.
#include "formats/kqi_reader.h"

#include <utility>

#include "base/binary_reader.h"

namespace kq {

bool DecodeKqi(std::span<const uint8_t> bytes, TextureImage& out) {
  ClearTextureImage(out);
  BinaryReader reader(bytes);
  int32_t unused[2];
  int32_t width = 0;
  int32_t height = 0;
  if (!reader.ReadI32(unused[0]) || !reader.ReadI32(unused[1]) || !reader.ReadI32(width) ||
      !reader.ReadI32(height)) {
    return false;
  }
  if (width < 1 || height < 1 || width > MAX_TEXTURE_SIDE || height > MAX_TEXTURE_SIDE) return false;
  size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (reader.Remaining() < pixelCount * 4) return false;

  TextureLevel source;
  source.width = width;
  source.height = height;
  source.argb.resize(pixelCount);
  for (uint32_t& pixel : source.argb) reader.ReadU32(pixel);

  out.width = RoundTextureSide(width);
  out.height = RoundTextureSide(height);
  bool resampled = out.width != width || out.height != height;
  out.argb = resampled ? StretchPoint(source, out.width, out.height).argb : std::move(source.argb);
  out.sourceWidth = width;
  out.sourceHeight = height;
  out.origin = TextureOrigin::Kqi;
  return true;
}

}  // namespace kq
