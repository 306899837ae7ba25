// Size rules, point-sampled stretching, colour key and mip chains shared by the texture readers.
#include "formats/texture_image.h"

#include <gtest/gtest.h>

namespace kq {
namespace {

// Each texel holds its own row-major index, so a sampled value tells where it came from: in a
// level 3 wide, 5 means texel (2, 1).
TextureLevel Numbered(int width, int height) {
  TextureLevel level;
  level.width = width;
  level.height = height;
  for (int i = 0; i < width * height; ++i) level.argb.push_back(static_cast<uint32_t>(i));
  return level;
}

// Sides below 512 go up to the next power of two; from 512 on they stay as they are, so 600
// remains 600 although it is no power of two.
TEST(TextureImageTest, RoundTextureSideRaisesBelow512AndKeepsTheRest) {
  const int cases[][2] = {{1, 1},     {2, 2},     {3, 4},     {60, 64},   {100, 128},   {129, 256},
                          {257, 512}, {511, 512}, {512, 512}, {600, 600}, {1000, 1000}, {1024, 1024}};
  for (const auto& c : cases) EXPECT_EQ(RoundTextureSide(c[0]), c[1]) << c[0];
}

// Unlike RoundTextureSide, this also raises sides above 512: 600 becomes 1024.
TEST(TextureImageTest, NextPowerOfTwoHasNoUpperCut) {
  const int cases[][2] = {{1, 1}, {3, 4}, {100, 128}, {512, 512}, {600, 1024}, {8191, 8192}};
  for (const auto& c : cases) EXPECT_EQ(NextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(TextureImageTest, StretchPointTakesTheTruncatedSourcePosition) {
  TextureLevel source = Numbered(3, 5);
  TextureLevel out = StretchPoint(source, 4, 8);
  ASSERT_EQ(out.width, 4);
  ASSERT_EQ(out.height, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Integer division truncates, so columns 0 to 3 read source columns 0, 0, 1, 2, and rows 0
      // to 7 read source rows 0, 0, 1, 1, 2, 3, 3, 4.
      int sx = x * 3 / 4;
      int sy = y * 5 / 8;
      EXPECT_EQ(out.argb[y * 4 + x], static_cast<uint32_t>(sy * 3 + sx)) << x << "," << y;
    }
  }
  // An empty source has nothing to sample, so the result holds no texels whatever size is asked
  // for.
  EXPECT_TRUE(StretchPoint(TextureLevel{}, 4, 4).argb.empty());
}

TEST(TextureImageTest, ColourKeyTouchesOnlyOpaqueBlack) {
  // The near misses differ from the key in alpha alone or in blue alone, which shows that all 32
  // bits are compared.
  std::vector<uint32_t> texels = {0xFF000000u, 0xFE000000u, 0xFF000001u, 0x00000000u, 0xFFFFFFFFu};
  ApplyColourKey(texels, COLOUR_KEY_ARGB);
  EXPECT_EQ(texels, (std::vector<uint32_t>{0u, 0xFE000000u, 0xFF000001u, 0u, 0xFFFFFFFFu}));
}

TEST(TextureImageTest, MipChainHalvesDownToOnePointSampled) {
  TextureImage image;
  TextureLevel base = Numbered(8, 2);
  image.width = 8;
  image.height = 2;
  image.argb = base.argb;
  BuildMipChain(image);
  // The count includes the base held in the image itself, so mipLevels[0] is level 1.
  ASSERT_EQ(image.LevelCount(), 4);
  // A side that reaches 1 stays there while the other keeps halving.
  const int sizes[][2] = {{4, 1}, {2, 1}, {1, 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(image.mipLevels[i].width, sizes[i][0]);
    EXPECT_EQ(image.mipLevels[i].height, sizes[i][1]);
  }
  // Level 1 texel x is level 0 texel (2x, 0); level 2 texel x is level 0 texel (4x, 0).
  EXPECT_EQ(image.mipLevels[0].argb, (std::vector<uint32_t>{0, 2, 4, 6}));
  EXPECT_EQ(image.mipLevels[1].argb, (std::vector<uint32_t>{0, 4}));
  EXPECT_EQ(image.mipLevels[2].argb, (std::vector<uint32_t>{0}));
}

TEST(TextureImageTest, MipChainKeepsGivenLevelsOfTheRightSizeOnly) {
  TextureImage image;
  image.width = 4;
  image.height = 4;
  image.argb.assign(16, 1);
  TextureLevel given;
  given.width = 2;
  given.height = 2;
  given.argb.assign(4, 7);
  TextureLevel wrong = Numbered(3, 3);
  // A 4x4 base needs 2x2 and then 1x1. The first entry fits and is kept; the 3x3 one sits where
  // 1x1 belongs and is replaced. The base holds 1 and the given level 7, so the values reveal
  // which level was sampled.
  image.mipLevels = {given, wrong};
  BuildMipChain(image);
  ASSERT_EQ(image.LevelCount(), 3);
  EXPECT_EQ(image.mipLevels[0].argb, std::vector<uint32_t>(4, 7));
  EXPECT_EQ(image.mipLevels[1].argb, std::vector<uint32_t>(1, 7));  // sampled from the given level
}

}  // namespace
}  // namespace kq
