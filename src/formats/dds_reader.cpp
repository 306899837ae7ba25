// DDS files: a little-endian header naming the size, the mip count and the pixel format, then the
// levels one after the other from the largest. For a cube map only the first face is read.
#include "formats/dds_reader.h"

#include <squish.h>

#include <cstring>

#include "base/binary_reader.h"

namespace kq {

namespace {

// Turns the bytes of a DDS file into ARGB levels. DecodeDds drives it: ReadDdsHeader collects the
// fields, ChooseLayout reduces the pixel format to a DdsLayout, and LevelBytes says how much data
// each level takes. Every level then goes through DecodeBlocks or DecodeUncompressed, chosen by
// whether the layout has squish flags. Neither decoder checks lengths itself, so DecodeDds has to
// compare the level's size with the remaining bytes and size the output before calling one.
enum : uint32_t {
  DDSD_MIPMAPCOUNT = 0x20000,
  DDSCAPS2_VOLUME = 0x200000,
  DDPF_ALPHAPIXELS = 0x1,
  DDPF_ALPHA = 0x2,
  DDPF_FOURCC = 0x4,
  DDPF_RGB = 0x40,
  DDPF_LUMINANCE = 0x20000,
};

// The first character goes into the lowest byte, to match a little-endian read of the four
// characters: "DXT1" becomes 0x31545844.
constexpr uint32_t FourCc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
         (uint32_t(uint8_t(d)) << 24);
}

struct DdsHeader {
  uint32_t flags = 0;
  uint32_t height = 0;
  uint32_t width = 0;
  uint32_t mipCount = 0;
  uint32_t formatFlags = 0;
  uint32_t fourCc = 0;
  uint32_t bitCount = 0;
  uint32_t masks[4] = {};  // red, green, blue, alpha
  uint32_t caps2 = 0;
};

// Fields are read strictly in file order, with height before width, and the && chain stops at the
// first short read. The skipped and unused words still have to be consumed, or every later field
// would shift; the final position check holds the sum to 128 bytes.
bool ReadDdsHeader(std::span<const uint8_t> bytes, DdsHeader& header) {
  BinaryReader reader(bytes);
  char magic[4];
  uint32_t size = 0;
  uint32_t unused = 0;
  if (!reader.ReadBytes(magic, 4) || std::memcmp(magic, "DDS ", 4) != 0) return false;
  if (!reader.ReadU32(size) || size != 124) return false;
  bool read = reader.ReadU32(header.flags) && reader.ReadU32(header.height) && reader.ReadU32(header.width) &&
              reader.ReadU32(unused) && reader.ReadU32(unused) && reader.ReadU32(header.mipCount) &&
              reader.Skip(11 * 4) && reader.ReadU32(unused) && reader.ReadU32(header.formatFlags) &&
              reader.ReadU32(header.fourCc) && reader.ReadU32(header.bitCount) &&
              reader.ReadU32(header.masks[0]) && reader.ReadU32(header.masks[1]) &&
              reader.ReadU32(header.masks[2]) && reader.ReadU32(header.masks[3]) && reader.ReadU32(unused) &&
              reader.ReadU32(header.caps2) && reader.Skip(3 * 4);
  return read && reader.Position() == DDS_HEADER_SIZE;
}

// How one level is stored.
struct DdsLayout {
  int squishFlags = 0;  // a DXT variant, or 0 for uncompressed pixels
  size_t blockBytes = 0;
  size_t pixelBytes = 0;
};

bool ChooseLayout(const DdsHeader& header, DdsLayout& layout) {
  // A four-character code takes precedence: when its flag is set, the bit count and masks are not
  // consulted, and an unknown code fails rather than falling back to them.
  if ((header.formatFlags & DDPF_FOURCC) != 0) {
    if (header.fourCc == FourCc('D', 'X', 'T', '1')) {
      layout = {squish::kDxt1, 8, 0};
    } else if (header.fourCc == FourCc('D', 'X', 'T', '3')) {
      layout = {squish::kDxt3, 16, 0};
    } else if (header.fourCc == FourCc('D', 'X', 'T', '5')) {
      layout = {squish::kDxt5, 16, 0};
    } else {
      return false;
    }
    return true;
  }
  if ((header.formatFlags & (DDPF_RGB | DDPF_LUMINANCE | DDPF_ALPHA)) == 0) return false;
  uint32_t bits = header.bitCount;
  // Pixels are assembled from whole bytes, at most four into a 32-bit word, so other bit counts
  // are refused.
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  layout = {0, 0, bits / 8};
  return true;
}

// Compressed sides round up to whole 4 x 4 blocks: a 5 x 3 DXT1 level takes 2 * 1 blocks of 8
// bytes, 16 in all. Uncompressed rows are taken as tightly packed.
size_t LevelBytes(const DdsLayout& layout, int width, int height) {
  if (layout.squishFlags != 0) {
    size_t blocksWide = (static_cast<size_t>(width) + 3) / 4;
    size_t blocksHigh = (static_cast<size_t>(height) + 3) / 4;
    return blocksWide * blocksHigh * layout.blockBytes;
  }
  return static_cast<size_t>(width) * static_cast<size_t>(height) * layout.pixelBytes;
}

// One channel under a bit mask, scaled to 0..255; `missing` when the mask is empty.
struct MaskedChannel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t maximum = 0;

  explicit MaskedChannel(uint32_t m) : mask(m) {
    // An empty mask has no lowest set bit, so the shift loop below would never find one; Extract
    // also relies on this case to avoid dividing by a zero `maximum`.
    if (mask == 0) return;
    while (((mask >> shift) & 1u) == 0) ++shift;
    maximum = mask >> shift;
  }
  uint8_t Extract(uint32_t pixel, uint8_t missing) const {
    if (mask == 0) return missing;
    uint64_t value = (pixel & mask) >> shift;
    // Rounds to nearest by adding half the divisor. With a green mask of 0x07E0 the shift is 5 and
    // the maximum 63, so a value of 32 gives (8160 + 31) / 63 = 130. The 64-bit value keeps the
    // product from overflowing under wide masks.
    return static_cast<uint8_t>((value * 255 + maximum / 2) / maximum);
  }
};

// Expects `level.argb` already sized, since its length decides how many pixels are read from
// `data`. A channel the format flags don't announce gets an empty mask whatever the header holds:
// missing colour becomes 0, missing alpha 0xFF. Luminance is read through the first mask and
// copied to all three colours.
void DecodeUncompressed(const DdsHeader& header, const DdsLayout& layout, const uint8_t* data,
                        TextureLevel& level) {
  bool luminance = (header.formatFlags & DDPF_LUMINANCE) != 0;
  bool hasAlpha = (header.formatFlags & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) != 0;
  bool hasColour = (header.formatFlags & (DDPF_RGB | DDPF_LUMINANCE)) != 0;
  MaskedChannel red(hasColour ? header.masks[0] : 0);
  MaskedChannel green(hasColour && !luminance ? header.masks[1] : 0);
  MaskedChannel blue(hasColour && !luminance ? header.masks[2] : 0);
  MaskedChannel alpha(hasAlpha ? header.masks[3] : 0);
  for (uint32_t& texel : level.argb) {
    uint32_t pixel = 0;
    for (size_t i = 0; i < layout.pixelBytes; ++i) pixel |= uint32_t{data[i]} << (8 * i);
    data += layout.pixelBytes;
    uint8_t r = red.Extract(pixel, 0);
    uint8_t g = luminance ? r : green.Extract(pixel, 0);
    uint8_t b = luminance ? r : blue.Extract(pixel, 0);
    texel = PackArgb(alpha.Extract(pixel, 0xFF), r, g, b);
  }
}

// Block by block: the library's whole-image call runs an OpenMP thread team per image, which costs
// more than the decoding and would bring threads into the player.
void DecodeBlocks(const DdsLayout& layout, const uint8_t* data, TextureLevel& level) {
  const size_t width = static_cast<size_t>(level.width);
  const size_t height = static_cast<size_t>(level.height);
  uint8_t rgba[16 * 4];
  for (size_t by = 0; by < height; by += 4) {
    for (size_t bx = 0; bx < width; bx += 4) {
      squish::Decompress(rgba, data, layout.squishFlags);
      data += layout.blockBytes;
      // A block always decodes to 16 texels, but those beyond the level's edge are dropped: at
      // width 5 the second block supplies only its first column.
      for (size_t y = 0; y < 4 && by + y < height; ++y) {
        for (size_t x = 0; x < 4 && bx + x < width; ++x) {
          const uint8_t* p = rgba + (y * 4 + x) * 4;
          level.argb[(by + y) * width + bx + x] = PackArgb(p[3], p[0], p[1], p[2]);
        }
      }
    }
  }
}

}  // namespace

bool DecodeDds(std::span<const uint8_t> bytes, std::vector<TextureLevel>& levels) {
  levels.clear();
  DdsHeader header;
  DdsLayout layout;
  if (!ReadDdsHeader(bytes, header) || !ChooseLayout(header, layout)) return false;
  if ((header.caps2 & DDSCAPS2_VOLUME) != 0) return false;
  if (header.width < 1 || header.height < 1 || header.width > MAX_TEXTURE_SIDE ||
      header.height > MAX_TEXTURE_SIDE) {
    return false;
  }
  int width = static_cast<int>(header.width);
  int height = static_cast<int>(header.height);
  // The stored mip count matters only when its flag is set; a count of 0 still means one level.
  uint32_t count = (header.flags & DDSD_MIPMAPCOUNT) != 0 && header.mipCount > 1 ? header.mipCount : 1;
  size_t offset = DDS_HEADER_SIZE;
  for (uint32_t index = 0; index < count; ++index) {
    int levelWidth = MipSide(width, static_cast<int>(index));
    int levelHeight = MipSide(height, static_cast<int>(index));
    if (index > 0 && levelWidth == MipSide(width, static_cast<int>(index) - 1) &&
        levelHeight == MipSide(height, static_cast<int>(index) - 1)) {
      break;  // past 1 x 1: the file claims more levels than there can be
    }
    size_t size = LevelBytes(layout, levelWidth, levelHeight);
    // `offset` never passes the end, as the header was read in full and each step is checked here,
    // so the subtraction cannot wrap. A cut-off level ends the loop but keeps the complete ones
    // before it; if it is the top level, the result is false. Checking before the resize also
    // avoids allocating for data that isn't there.
    if (size > bytes.size() - offset) break;
    TextureLevel level;
    level.width = levelWidth;
    level.height = levelHeight;
    level.argb.resize(static_cast<size_t>(levelWidth) * static_cast<size_t>(levelHeight));
    if (layout.squishFlags != 0) {
      DecodeBlocks(layout, bytes.data() + offset, level);
    } else {
      DecodeUncompressed(header, layout, bytes.data() + offset, level);
    }
    levels.push_back(std::move(level));
    offset += size;
  }
  return !levels.empty();
}

}  // namespace kq
