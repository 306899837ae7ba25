// The library loader: picks the decoder by the file's content, then makes the texture the way the
// utility library's texture-from-file did: stretched to powers of two by point sampling, opaque
// black keyed out, a full point-sampled mip chain (a DDS file's own levels where they fit).
#include "formats/library_image.h"

#include <cstring>
#include <utility>

#include "formats/dds_reader.h"
#include "formats/library_image_decoders.h"

namespace kq {

namespace {

bool StartsWith(std::span<const uint8_t> bytes, const char* signature, size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
}

// TGA has no signature; its 18-byte header must describe an image stb_image can read.
bool LooksLikeTga(std::span<const uint8_t> bytes) {
  if (bytes.size() < 18) return false;
  uint8_t mapType = bytes[1];
  uint8_t imageType = bytes[2];
  uint8_t mapEntryBits = bytes[7];
  uint16_t width = static_cast<uint16_t>(bytes[12] | (bytes[13] << 8));
  uint16_t height = static_cast<uint16_t>(bytes[14] | (bytes[15] << 8));
  uint8_t bits = bytes[16];
  bool mapped = imageType == 1 || imageType == 9;
  bool known = mapped || imageType == 2 || imageType == 3 || imageType == 10 || imageType == 11;
  if (!known || mapType > 1 || (mapped && mapType != 1)) return false;
  if (mapType == 1 && mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32) {
    return false;
  }
  if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return false;
  return width >= 1 && height >= 1;
}

}  // namespace

LibraryImageFormat DetectLibraryImageFormat(std::span<const uint8_t> bytes) {
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) return LibraryImageFormat::Png;
  if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) return LibraryImageFormat::Jpeg;
  if (StartsWith(bytes, "DDS ", 4)) return LibraryImageFormat::Dds;
  if (StartsWith(bytes, "BM", 2)) return LibraryImageFormat::Bmp;
  if (LooksLikeTga(bytes)) return LibraryImageFormat::Tga;
  return LibraryImageFormat::Unknown;
}

bool DecodeLibraryImage(std::span<const uint8_t> bytes, TextureImage& out, bool colourKey) {
  ClearTextureImage(out);
  std::vector<TextureLevel> levels(1);
  bool decoded = false;
  switch (DetectLibraryImageFormat(bytes)) {
    case LibraryImageFormat::Png:
      decoded = DecodePngImage(bytes, levels[0]);
      break;
    case LibraryImageFormat::Jpeg:
      decoded = DecodeJpegImage(bytes, levels[0]);
      break;
    case LibraryImageFormat::Dds:
      decoded = DecodeDds(bytes, levels);
      break;
    case LibraryImageFormat::Bmp:
      decoded = DecodeBmpImage(bytes, levels[0]);
      break;
    case LibraryImageFormat::Tga:
      decoded = DecodeStbImage(bytes, levels[0]);
      break;
    case LibraryImageFormat::Unknown:
      break;
  }
  if (!decoded || levels.empty() || !TextureSidesAcceptable(levels[0].width, levels[0].height)) return false;

  TextureLevel& source = levels[0];
  int width = NextPowerOfTwo(source.width);
  int height = NextPowerOfTwo(source.height);
  out.sourceWidth = source.width;
  out.sourceHeight = source.height;
  out.width = width;
  out.height = height;
  if (width == source.width && height == source.height) {
    out.argb = std::move(source.argb);
    // The file's own mip levels are kept while they have the sizes of the chain.
    for (size_t i = 1; i < levels.size(); ++i) out.mipLevels.push_back(std::move(levels[i]));
  } else {
    out.argb = StretchPoint(source, width, height).argb;
  }
  if (colourKey) {
    ApplyColourKey(out.argb, COLOUR_KEY_ARGB);
    for (TextureLevel& level : out.mipLevels) ApplyColourKey(level.argb, COLOUR_KEY_ARGB);
  }
  BuildMipChain(out);
  out.pointFiltered = true;
  out.colourKeyed = colourKey;
  out.origin = TextureOrigin::Library;
  return true;
}

}  // namespace kq
