// Size rules and pixel operations shared by the texture readers.
#include "formats/texture_image.h"

#include <cstddef>
#include <utility>

namespace kq {

// Works out texture sizes and resamples, keys and checks pixel arrays. StretchPoint and
// BuildMipChain use HoldsPixels to test that an array matches its sides before Stretch reads it,
// since Stretch checks nothing itself. MipSide gives the size of a level both for judging levels
// already present and for making new ones.
int RoundTextureSide(int side) {
  if (side >= 512 || side < 1) return side;
  int rounded = 1;
  while (rounded < side) rounded <<= 1;
  return rounded;
}

int NextPowerOfTwo(int side) {
  // Doubling stops at 1 << 30, the largest power of two an int holds, so a larger side cannot
  // overflow it.
  int rounded = 1;
  while (rounded < side && rounded < (1 << 30)) rounded <<= 1;
  return rounded;
}

namespace {

// Point-samples a width x height level out of `source` (sourceWidth x sourceHeight, checked by the caller).
TextureLevel Stretch(const uint32_t* source, int sourceWidth, int sourceHeight, int width, int height) {
  TextureLevel out;
  out.width = width;
  out.height = height;
  out.argb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    // The product is taken in 64 bits before dividing. Stretching 3 rows to 4 reads rows 0, 0, 1,
    // 2; y stays below height, so the result stays below sourceHeight.
    int64_t sourceY = static_cast<int64_t>(y) * sourceHeight / height;
    const uint32_t* sourceRow = source + static_cast<size_t>(sourceY) * static_cast<size_t>(sourceWidth);
    uint32_t* row = out.argb.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) row[x] = sourceRow[static_cast<int64_t>(x) * sourceWidth / width];
  }
  return out;
}

bool HoldsPixels(const std::vector<uint32_t>& argb, int width, int height) {
  return width > 0 && height > 0 && argb.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
}

}  // namespace

TextureLevel StretchPoint(const TextureLevel& source, int width, int height) {
  if (width <= 0 || height <= 0 || !HoldsPixels(source.argb, source.width, source.height)) return {};
  return Stretch(source.argb.data(), source.width, source.height, width, height);
}

void ApplyColourKey(std::vector<uint32_t>& argb, uint32_t key) {
  for (uint32_t& texel : argb) {
    if (texel == key) texel = 0;
  }
}

int MipSide(int side, int level) {
  // Shifting an int by its full width or more is undefined, so high levels go straight to 0 and
  // then to 1.
  int shifted = level >= 31 ? 0 : side >> level;
  return shifted < 1 ? 1 : shifted;
}

void BuildMipChain(TextureImage& image) {
  if (!HoldsPixels(image.argb, image.width, image.height)) {
    image.mipLevels.clear();
    return;
  }
  size_t kept = 0;
  // Stops at the first level that does not fit, because every later level counts as sampled from
  // the one before it.
  while (kept < image.mipLevels.size()) {
    const TextureLevel& level = image.mipLevels[kept];
    int levelIndex = static_cast<int>(kept) + 1;
    if (level.width != MipSide(image.width, levelIndex) ||
        level.height != MipSide(image.height, levelIndex) ||
        !HoldsPixels(level.argb, level.width, level.height)) {
      break;
    }
    ++kept;
  }
  image.mipLevels.resize(kept);
  while (true) {
    bool fromBase = image.mipLevels.empty();
    // Fetched anew each round: push_back may move the levels, so nothing taken from back() is kept
    // past it.
    const uint32_t* previous = fromBase ? image.argb.data() : image.mipLevels.back().argb.data();
    int previousWidth = fromBase ? image.width : image.mipLevels.back().width;
    int previousHeight = fromBase ? image.height : image.mipLevels.back().height;
    // An 8 x 2 base gets 4 x 1, 2 x 1 and 1 x 1, then stops here.
    if (previousWidth == 1 && previousHeight == 1) break;
    int levelIndex = static_cast<int>(image.mipLevels.size()) + 1;
    TextureLevel next = Stretch(previous, previousWidth, previousHeight, MipSide(image.width, levelIndex),
                                MipSide(image.height, levelIndex));
    image.mipLevels.push_back(std::move(next));
  }
}

void ClearTextureImage(TextureImage& image) { image = TextureImage{}; }

}  // namespace kq
