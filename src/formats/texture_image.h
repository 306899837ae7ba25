// The pixel record every texture reader produces, and the size rules and pixel operations the
// readers share (power-of-two sizes, point-sampled stretching, mip chains, the colour key).
#pragma once

#include <cstdint>
#include <vector>

namespace kq {

// Images with a side above this are refused: no texture of that size is made.
constexpr int MAX_TEXTURE_SIDE = 8192;

// The colour key of the library loader: opaque black becomes transparent black.
constexpr uint32_t COLOUR_KEY_ARGB = 0xFF000000u;

// Where a texture's pixels came from.
enum class TextureOrigin : uint8_t { None, Kqi, Psd, Library };

// One level: width x height packed colours (A, R, G, B from high byte to low), rows from the top.
struct TextureLevel {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
};

struct TextureImage {
  int width = 0;  // texture size of level 0
  int height = 0;
  int sourceWidth = 0;  // the image's own size, as reported to the caller
  int sourceHeight = 0;
  std::vector<uint32_t> argb;           // level 0, width x height
  std::vector<TextureLevel> mipLevels;  // levels 1, 2, ... down to 1 x 1; empty for one level
  bool pointFiltered = false;           // sampled without filtering, mip levels included
  bool colourKeyed = false;             // opaque black was made transparent
  TextureOrigin origin = TextureOrigin::None;

  bool Empty() const { return argb.empty(); }
  int LevelCount() const { return argb.empty() ? 0 : 1 + static_cast<int>(mipLevels.size()); }
};

// The size rule of the player's own formats: sizes below 512 are raised to the next power of two,
// sizes of 512 or more stay as they are (600 stays 600).
int RoundTextureSide(int side);

// The smallest power of two that is at least `side` (1 for sides below 1).
int NextPowerOfTwo(int side);

// Packs four 8-bit channels into A, R, G, B from high byte to low.
constexpr uint32_t PackArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Nearest-neighbour resampling: texel (x, y) of the result is the source pixel at column
// trunc(x * sourceWidth / width) and row trunc(y * sourceHeight / height).
TextureLevel StretchPoint(const TextureLevel& source, int width, int height);

// Makes every texel that is exactly `key` transparent black.
void ApplyColourKey(std::vector<uint32_t>& argb, uint32_t key);

// Size of mip level `level` below a level-0 side: halved per level, at least 1.
int MipSide(int side, int level);

// Completes the mip chain down to 1 x 1: keeps the leading levels `image` has while they have the
// halved sizes, drops the rest, and appends levels point-sampled from the last one kept.
void BuildMipChain(TextureImage& image);

// Empties the record.
void ClearTextureImage(TextureImage& image);

}  // namespace kq
