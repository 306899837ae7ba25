// The library loader: format detection by content, each decoder, stretching to powers of two,
// the colour key, mip chains, and damaged or absurd files.
#include "formats/library_image.h"

#include <gtest/gtest.h>
#include <squish.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "image_files.h"

namespace kq {
namespace {

using testing::BmpFile;
using testing::DdsFile;

std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A width x height image with a distinct opaque colour per pixel and pure black at (0, 0).
std::vector<uint32_t> Pattern(int width, int height) {
  std::vector<uint32_t> argb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      argb.push_back(x == 0 && y == 0 ? 0xFF000000u : PackArgb(0xFF, 40 + 20 * x, 30 + 40 * y, 200 - 10 * x));
    }
  }
  return argb;
}

// What the loader makes of `source`: stretched to powers of two, opaque black keyed out.
std::vector<uint32_t> Expected(const std::vector<uint32_t>& source, int width, int height, bool key = true) {
  TextureLevel level{width, height, source};
  TextureLevel out = StretchPoint(level, NextPowerOfTwo(width), NextPowerOfTwo(height));
  if (key) ApplyColourKey(out.argb, COLOUR_KEY_ARGB);
  return out.argb;
}

TEST(LibraryImageTest, FormatIsFoundByContent) {
  struct Case {
    std::vector<uint8_t> bytes;
    LibraryImageFormat format;
  };
  std::vector<uint8_t> tga = testing::WriteTgaFile(Pattern(2, 2), 2, 2, false, false);
  const Case cases[] = {
      {testing::WritePngFile(Pattern(2, 2), 2, 2, true), LibraryImageFormat::Png},
      {testing::WriteJpegFile(Pattern(2, 2), 2, 2, 90), LibraryImageFormat::Jpeg},
      {Bytes("DDS |"), LibraryImageFormat::Dds},
      {Bytes("BM...."), LibraryImageFormat::Bmp},
      {tga, LibraryImageFormat::Tga},
      {Bytes("8BPS\x00\x01"), LibraryImageFormat::Unknown},
      {Bytes("GIF89a\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"), LibraryImageFormat::Unknown},
      {{}, LibraryImageFormat::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectLibraryImageFormat(c.bytes), c.format) << c.bytes.size();
}

class BmpPaletteTest : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(BmpPaletteTest, PaletteImagesDecodeInBothRowOrders) {
  auto [bits, topDown] = GetParam();
  const int width = 5;
  const int height = 3;
  int colours = 1 << bits;
  BmpFile bmp;
  bmp.width = width;
  bmp.height = topDown ? -height : height;
  bmp.bitsPerPixel = static_cast<uint16_t>(bits);
  for (int i = 0; i < colours; ++i)
    bmp.palette.push_back(i == 0 ? 0xFF000000u : PackArgb(0xFF, i, 255 - i, 7));
  std::vector<uint8_t> indices;
  std::vector<uint32_t> source;
  for (int i = 0; i < width * height; ++i) {
    indices.push_back(static_cast<uint8_t>((i * 7) % colours));
    source.push_back(bmp.palette[indices.back()]);
  }
  bmp.pixelData = testing::PackBmpIndexRows(indices, width, height, bits, topDown);
  TextureImage image;
  ASSERT_TRUE(DecodeLibraryImage(testing::WriteBmp(bmp), image));
  EXPECT_EQ(image.sourceWidth, width);
  EXPECT_EQ(image.sourceHeight, height);
  EXPECT_EQ(image.width, 8);
  EXPECT_EQ(image.height, 4);
  EXPECT_EQ(image.argb, Expected(source, width, height));
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpPaletteTest,
                         ::testing::Combine(::testing::Values(1, 4, 8), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<BmpPaletteTest::ParamType>& info) {
                           return "Depth" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "TopDown" : "BottomUp");
                         });

TEST(LibraryImageTest, BmpIndicesBeyondThePaletteReadAsOpaqueBlack) {
  BmpFile bmp;
  bmp.width = 4;
  bmp.height = 1;
  bmp.bitsPerPixel = 8;
  bmp.palette = {0xFFFF0000u, 0xFF00FF00u};
  bmp.pixelData = {0, 1, 200, 2};
  TextureImage keyed;
  ASSERT_TRUE(DecodeLibraryImage(testing::WriteBmp(bmp), keyed));
  EXPECT_EQ(keyed.argb, (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0u, 0u}));
  TextureImage plain;
  ASSERT_TRUE(DecodeLibraryImage(testing::WriteBmp(bmp), plain, false));
  EXPECT_EQ(plain.argb[2], 0xFF000000u);
  EXPECT_FALSE(plain.colourKeyed);
  // A colour count above what the depth allows is cut to the depth's.
  bmp.colourCountField = 100000;
  bmp.bitsPerPixel = 1;
  bmp.pixelData = {0x40, 0, 0, 0};
  TextureImage capped;
  ASSERT_TRUE(DecodeLibraryImage(testing::WriteBmp(bmp), capped));
  EXPECT_EQ(capped.argb[1], 0xFF00FF00u);
}

TEST(LibraryImageTest, RunLengthCodedBmpsDecode) {
  // 4 x 3, rows from the bottom: a run, an end of line, a literal with its pad byte, a jump and the
  // end of the image. Pixels the stream skips keep palette entry 0.
  BmpFile rle8;
  rle8.width = 4;
  rle8.height = 3;
  rle8.bitsPerPixel = 8;
  rle8.compression = 1;
  rle8.palette = {0xFF000000u, 0xFF111111u, 0xFF222222u, 0xFF333333u, 0xFF444444u};
  rle8.pixelData = {4, 1, 0, 0,        // bottom row: 1 1 1 1
                    0, 3, 2, 3, 4, 0,  // middle row: literal 2 3 4 (padded), then
                    0, 2, 0, 1,        // a jump to the next row, same column
                    9, 4, 0, 1};       // top row: column 3 and past the end: 4; end of image
  TextureImage image;
  ASSERT_TRUE(DecodeLibraryImage(testing::WriteBmp(rle8), image, false));
  const std::vector<uint32_t> rows = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF444444u,   // top
                                      0xFF222222u, 0xFF333333u, 0xFF444444u, 0xFF000000u,   // middle
                                      0xFF111111u, 0xFF111111u, 0xFF111111u, 0xFF111111u};  // bottom
  EXPECT_EQ(image.argb, Expected(rows, 4, 3, false));

  BmpFile rle4 = rle8;
  rle4.bitsPerPixel = 4;
  rle4.compression = 2;
  rle4.height = 1;
  rle4.pixelData = {3, 0x12, 0, 3, 0x34, 0x00, 0, 1};  // run 1 2 1, literal 3 4 0 cut at the width
  ASSERT_TRUE(DecodeLibraryImage(testing::WriteBmp(rle4), image, false));
  EXPECT_EQ(image.argb, (std::vector<uint32_t>{0xFF111111u, 0xFF222222u, 0xFF111111u, 0xFF333333u}));
}

TEST(LibraryImageTest, TrueColourBmpsDecodeInBothRowOrders) {
  for (int bits : {24, 32}) {
    for (bool topDown : {false, true}) {
      std::vector<uint32_t> source = Pattern(3, 5);
      BmpFile bmp;
      bmp.width = 3;
      bmp.height = topDown ? -5 : 5;
      bmp.bitsPerPixel = static_cast<uint16_t>(bits);
      bmp.pixelData = testing::PackBmpColourRows(source, 3, 5, bits, topDown);
      TextureImage image;
      ASSERT_TRUE(DecodeLibraryImage(testing::WriteBmp(bmp), image)) << bits << topDown;
      EXPECT_EQ(image.width, 4);
      EXPECT_EQ(image.height, 8);
      EXPECT_EQ(image.argb, Expected(source, 3, 5)) << bits << " bits, top-down " << topDown;
      EXPECT_TRUE(image.pointFiltered);
      EXPECT_EQ(image.LevelCount(), 4);
    }
  }
}

TEST(LibraryImageTest, PngAlphaIsKeptAndOnlyOpaqueBlackIsKeyed) {
  std::vector<uint32_t> source = {0xFF000000u, 0x80000000u, 0x00FFFFFFu,
                                  0xFF102030u, 0xFF000001u, 0x7F405060u};
  TextureImage image;
  ASSERT_TRUE(DecodeLibraryImage(testing::WritePngFile(source, 3, 2, true), image));
  EXPECT_EQ(image.sourceWidth, 3);
  EXPECT_EQ(image.sourceHeight, 2);
  EXPECT_EQ(image.argb, Expected(source, 3, 2));
  // Without stored alpha every pixel is opaque, so the black ones are all keyed.
  ASSERT_TRUE(DecodeLibraryImage(testing::WritePngFile(source, 3, 2, false), image));
  std::vector<uint32_t> opaque;
  for (uint32_t p : source) opaque.push_back(p | 0xFF000000u);
  EXPECT_EQ(image.argb, Expected(opaque, 3, 2));
  EXPECT_EQ(image.argb[1], 0u);
}

TEST(LibraryImageTest, TgaDecodesRawAndRunLength) {
  std::vector<uint32_t> source = Pattern(5, 3);
  source[4] = 0x40123456u;
  for (bool rle : {false, true}) {
    TextureImage image;
    ASSERT_TRUE(DecodeLibraryImage(testing::WriteTgaFile(source, 5, 3, true, rle), image)) << rle;
    EXPECT_EQ(image.argb, Expected(source, 5, 3)) << rle;
  }
}

TEST(LibraryImageTest, JpegDecodesToItsColoursAndOwnSize) {
  std::vector<uint32_t> source(20 * 10, PackArgb(0xFF, 200, 100, 50));
  TextureImage image;
  ASSERT_TRUE(DecodeLibraryImage(testing::WriteJpegFile(source, 20, 10, 95), image));
  EXPECT_EQ(image.sourceWidth, 20);
  EXPECT_EQ(image.sourceHeight, 10);
  EXPECT_EQ(image.width, 32);
  EXPECT_EQ(image.height, 16);
  uint32_t texel = image.argb[5 * 32 + 7];
  EXPECT_EQ(texel >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((texel >> 16) & 0xFF), 200, 4);
  EXPECT_NEAR(static_cast<int>((texel >> 8) & 0xFF), 100, 4);
  EXPECT_NEAR(static_cast<int>(texel & 0xFF), 50, 4);
}

DdsFile Uncompressed(int width, int height, int bits, uint32_t flags, const uint32_t (&masks)[4]) {
  DdsFile dds;
  dds.width = static_cast<uint32_t>(width);
  dds.height = static_cast<uint32_t>(height);
  dds.formatFlags = flags;
  dds.bitCount = static_cast<uint32_t>(bits);
  for (int i = 0; i < 4; ++i) dds.masks[i] = masks[i];
  return dds;
}

TEST(LibraryImageTest, UncompressedDdsFollowsItsMasks) {
  std::vector<uint32_t> source = Pattern(3, 2);
  source[1] = 0x80FFFFFFu;
  // A8R8G8B8 as most writers store it, and A8B8G8R8 (red in the low byte).
  DdsFile argb = Uncompressed(3, 2, 32, 0x41, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
  DdsFile abgr = Uncompressed(3, 2, 32, 0x41, {0xFF, 0xFF00, 0xFF0000, 0xFF000000});
  for (uint32_t p : source) {
    for (int i = 0; i < 4; ++i) argb.data.push_back(static_cast<uint8_t>(p >> (8 * i)));
    uint32_t swapped = (p & 0xFF00FF00u) | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16);
    for (int i = 0; i < 4; ++i) abgr.data.push_back(static_cast<uint8_t>(swapped >> (8 * i)));
  }
  TextureImage image;
  ASSERT_TRUE(DecodeLibraryImage(testing::WriteDds(argb), image));
  EXPECT_EQ(image.argb, Expected(source, 3, 2));
  ASSERT_TRUE(DecodeLibraryImage(testing::WriteDds(abgr), image));
  EXPECT_EQ(image.argb, Expected(source, 3, 2));

  // R5G6B5 without alpha: opaque, channels widened to 8 bits.
  DdsFile rgb565 = Uncompressed(2, 1, 16, 0x40, {0xF800, 0x07E0, 0x001F, 0});
  rgb565.data = {0x00, 0xF8, 0xE0, 0x07};  // pure red, pure green
  ASSERT_TRUE(DecodeLibraryImage(testing::WriteDds(rgb565), image));
  EXPECT_EQ(image.argb, (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u}));
}

TEST(LibraryImageTest, DxtDdsDecodesThroughSquish) {
  struct Case {
    const char* fourCc;
    int flags;
  };
  const Case cases[] = {{"DXT1", squish::kDxt1}, {"DXT3", squish::kDxt3}, {"DXT5", squish::kDxt5}};
  // Solid 4 x 4 blocks compress without loss: white, red, then blue and opaque black.
  std::vector<uint32_t> source(8 * 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      int block = (y / 4) * 2 + x / 4;
      const uint32_t colours[] = {0xFFFFFFFFu, 0xFFFF0000u, 0xFF0000FFu, 0xFF000000u};
      source[y * 8 + x] = colours[block];
    }
  }
  for (const Case& c : cases) {
    DdsFile dds;
    dds.width = dds.height = 8;
    dds.formatFlags = 0x4;
    std::memcpy(dds.fourCc, c.fourCc, 4);
    dds.data = testing::CompressDxt(source, 8, 8, c.flags);
    TextureImage image;
    ASSERT_TRUE(DecodeLibraryImage(testing::WriteDds(dds), image)) << c.fourCc;
    EXPECT_EQ(image.argb, Expected(source, 8, 8)) << c.fourCc;
    EXPECT_EQ(image.LevelCount(), 4) << c.fourCc;
  }
}

TEST(LibraryImageTest, DdsMipLevelsAreTakenFromTheFileWhereTheyFit) {
  // 4 x 4 with three stored levels of different colours; the last one is cut off.
  DdsFile dds = Uncompressed(4, 4, 32, 0x41, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
  dds.flags |= 0x20000;
  dds.mipCount = 3;
  auto fill = [&](size_t count, uint32_t colour) {
    for (size_t i = 0; i < count; ++i) {
      for (int b = 0; b < 4; ++b) dds.data.push_back(static_cast<uint8_t>(colour >> (8 * b)));
    }
  };
  fill(16, 0xFF101010u);
  fill(4, 0xFF202020u);
  TextureImage image;
  ASSERT_TRUE(DecodeLibraryImage(testing::WriteDds(dds), image));
  ASSERT_EQ(image.LevelCount(), 3);
  EXPECT_EQ(image.mipLevels[0].argb, std::vector<uint32_t>(4, 0xFF202020u));
  EXPECT_EQ(image.mipLevels[1].argb, std::vector<uint32_t>(1, 0xFF202020u));  // made from level 1

  // A file that is not a power of two is stretched and its stored levels are not used.
  DdsFile odd = Uncompressed(3, 3, 32, 0x41, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
  odd.flags |= 0x20000;
  odd.mipCount = 2;
  for (int i = 0; i < 9; ++i) odd.data.insert(odd.data.end(), {0x10, 0x10, 0x10, 0xFF});
  odd.data.insert(odd.data.end(), {0x20, 0x20, 0x20, 0xFF});
  ASSERT_TRUE(DecodeLibraryImage(testing::WriteDds(odd), image));
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.mipLevels[0].argb, std::vector<uint32_t>(4, 0xFF101010u));
}

TEST(LibraryImageTest, UnsupportedAndShortDdsFilesAreRefused) {
  DdsFile dxt1;
  dxt1.width = dxt1.height = 8;
  dxt1.formatFlags = 0x4;
  std::memcpy(dxt1.fourCc, "DXT1", 4);
  dxt1.data.assign(4 * 8, 0);
  struct Case {
    const char* what;
    void (*change)(DdsFile&);
  };
  const Case cases[] = {
      {"one block short", [](DdsFile& d) { d.data.resize(3 * 8); }},
      {"size beyond the data", [](DdsFile& d) { d.width = d.height = 4096; }},
      {"side above the limit", [](DdsFile& d) { d.width = MAX_TEXTURE_SIDE * 2; }},
      {"zero height", [](DdsFile& d) { d.height = 0; }},
      {"DX10 header", [](DdsFile& d) { std::memcpy(d.fourCc, "DX10", 4); }},
      {"unknown FourCC", [](DdsFile& d) { std::memcpy(d.fourCc, "ATI2", 4); }},
      {"volume texture", [](DdsFile& d) { d.caps2 = 0x200000; }},
      {"no pixel format", [](DdsFile& d) { d.formatFlags = 0; }},
  };
  TextureImage image;
  ASSERT_TRUE(DecodeLibraryImage(testing::WriteDds(dxt1), image));
  for (const Case& c : cases) {
    DdsFile dds = dxt1;
    c.change(dds);
    EXPECT_FALSE(DecodeLibraryImage(testing::WriteDds(dds), image)) << c.what;
    EXPECT_TRUE(image.Empty()) << c.what;
  }
  // An absurd mip count only yields the levels there are.
  DdsFile many = dxt1;
  many.flags |= 0x20000;
  many.mipCount = 0xFFFFFFFFu;
  many.data.assign(4 * 8 + 8 + 8 + 8 + 8 * 50, 0);
  ASSERT_TRUE(DecodeLibraryImage(testing::WriteDds(many), image));
  EXPECT_EQ(image.LevelCount(), 4);
}

uint32_t BigEndian(const std::vector<uint8_t>& bytes, size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
         bytes[at + 3];
}

void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

TEST(LibraryImageTest, GiganticSizesAreRefused) {
  // PNG: the header's width, with its checksum made good.
  std::vector<uint8_t> png = testing::WritePngFile(Pattern(2, 2), 2, 2, false);
  ASSERT_EQ(BigEndian(png, 12), 0x49484452u);  // "IHDR"
  PutBigEndian(png, 16, 20000, 4);
  PutBigEndian(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)), 4);
  // JPEG: the frame header's height and width.
  std::vector<uint8_t> jpeg = testing::WriteJpegFile(Pattern(2, 2), 2, 2, 90);
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      PutBigEndian(jpeg, i + 5, 30000, 2);
      PutBigEndian(jpeg, i + 7, 30000, 2);
      break;
    }
  }
  // BMP: palette and true-colour headers, one with a size that overflows 32 bits.
  BmpFile wide;
  wide.width = 20000;
  wide.height = 1;
  wide.bitsPerPixel = 8;
  wide.palette = {0xFFFFFFFFu};
  wide.pixelData.assign(64, 0);
  BmpFile huge = wide;
  huge.width = 0x7FFFFFFF;
  huge.height = -0x7FFFFFFF;
  huge.bitsPerPixel = 24;
  huge.palette.clear();
  // TGA: 65535 x 65535.
  std::vector<uint8_t> tga = testing::WriteTgaFile(Pattern(2, 2), 2, 2, false, false);
  tga[12] = tga[13] = tga[14] = tga[15] = 0xFF;

  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"png", png}, {"jpeg", jpeg}, {"bmp 8", testing::WriteBmp(wide)}, {"bmp 24", testing::WriteBmp(huge)},
      {"tga", tga},
  };
  for (const auto& [what, bytes] : cases) {
    TextureImage image;
    EXPECT_FALSE(DecodeLibraryImage(bytes, image)) << what;
    EXPECT_TRUE(image.Empty()) << what;
  }
}

TEST(LibraryImageTest, TruncatedJpegAndPngGiveNoTexture) {
  const std::pair<const char*, std::vector<uint8_t>> files[] = {
      {"png", testing::WritePngFile(Pattern(16, 16), 16, 16, true)},
      {"jpeg", testing::WriteJpegFile(Pattern(16, 16), 16, 16, 80)},
  };
  for (const auto& [what, bytes] : files) {
    TextureImage whole;
    ASSERT_TRUE(DecodeLibraryImage(bytes, whole)) << what;
    // Cut inside the image data, well past the headers.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * 2 / 3));
    TextureImage image;
    EXPECT_FALSE(DecodeLibraryImage(cut, image)) << what;
    EXPECT_TRUE(image.Empty()) << what;
  }
}

// A header may claim far more pixels than the file holds: uncompressed TGA and BMP data (palette
// or not) must be all there, and a run-length TGA must hold at least one packet per 128 pixels, before anything is
// decoded (a 262-byte TGA claiming 2056 x 2056 once took seconds to stretch and mip).
TEST(LibraryImageTest, HeadersClaimingMorePixelsThanTheFileHoldsAreRefused) {
  BmpFile rgb;
  rgb.width = 7;
  rgb.height = 5;
  rgb.bitsPerPixel = 24;
  rgb.pixelData = testing::PackBmpColourRows(Pattern(7, 5), 7, 5, 24, false);
  BmpFile pal;
  pal.width = 7;
  pal.height = 5;
  pal.bitsPerPixel = 8;
  pal.palette = {0xFF000000u, 0xFF808080u, 0xFFFFFFFFu};
  pal.pixelData = testing::PackBmpIndexRows(std::vector<uint8_t>(35, 2), 7, 5, 8, false);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t keep;  // bytes kept of the whole file
  } cases[] = {
      {"tga 24 one byte short", testing::WriteTgaFile(Pattern(7, 5), 7, 5, false, false), 18 + 7 * 5 * 3 - 1},
      {"tga 32 half", testing::WriteTgaFile(Pattern(7, 5), 7, 5, true, false), 18 + 7 * 5 * 2},
      {"bmp 24 one row short", testing::WriteBmp(rgb), 0},
      {"bmp 8 one row short", testing::WriteBmp(pal), 0},
  };
  cases[2].keep = cases[2].bytes.size() - 24;  // a row of 7 x 3 bytes padded to 24
  cases[3].keep = cases[3].bytes.size() - 8;   // a row of 7 indices padded to 8
  for (Case& c : cases) {
    TextureImage whole;
    ASSERT_TRUE(DecodeLibraryImage(c.bytes, whole)) << c.what;
    std::vector<uint8_t> cut(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(c.keep));
    TextureImage image;
    EXPECT_FALSE(DecodeLibraryImage(cut, image)) << c.what;
    EXPECT_TRUE(image.Empty()) << c.what;
  }
  // Run-length TGA: 2056 x 2056 pixels need at least 33 026 packets of two bytes; 244 bytes of
  // packets are refused.
  std::vector<uint8_t> claim = testing::WriteTgaFile(Pattern(7, 5), 7, 5, false, true);
  claim.resize(18);
  claim[12] = claim[14] = 0x08;
  claim[13] = claim[15] = 0x08;
  claim.resize(262, 0x08);
  TextureImage image;
  EXPECT_FALSE(DecodeLibraryImage(claim, image));
}

TEST(LibraryImageTest, TruncatedFilesNeverReadPastTheirEnd) {
  BmpFile pal;
  pal.width = 7;
  pal.height = 5;
  pal.bitsPerPixel = 8;
  pal.palette = {0xFF000000u, 0xFF808080u, 0xFFFFFFFFu};
  pal.pixelData = testing::PackBmpIndexRows(std::vector<uint8_t>(35, 2), 7, 5, 8, false);
  BmpFile rle = pal;
  rle.compression = 1;
  rle.pixelData = {7, 1, 0, 0, 0, 5, 1, 2, 1, 2, 1, 0, 0, 2, 3, 1, 0, 1};
  BmpFile rgb = pal;
  rgb.bitsPerPixel = 24;
  rgb.palette.clear();
  rgb.pixelData = testing::PackBmpColourRows(Pattern(7, 5), 7, 5, 24, false);
  DdsFile dds;
  dds.width = dds.height = 8;
  dds.flags |= 0x20000;
  dds.mipCount = 4;
  dds.formatFlags = 0x4;
  std::memcpy(dds.fourCc, "DXT5", 4);
  dds.data = testing::CompressDxt(Pattern(8, 8), 8, 8, squish::kDxt5);
  dds.data.resize(dds.data.size() + 48, 0x55);

  const std::pair<const char*, std::vector<uint8_t>> files[] = {
      {"bmp 8", testing::WriteBmp(pal)},
      {"bmp rle8", testing::WriteBmp(rle)},
      {"bmp 24", testing::WriteBmp(rgb)},
      {"png", testing::WritePngFile(Pattern(7, 5), 7, 5, true)},
      {"jpeg", testing::WriteJpegFile(Pattern(7, 5), 7, 5, 80)},
      {"tga rle", testing::WriteTgaFile(Pattern(7, 5), 7, 5, true, true)},
      {"dds", testing::WriteDds(dds)},
  };
  for (const auto& [what, bytes] : files) {
    TextureImage whole;
    ASSERT_TRUE(DecodeLibraryImage(bytes, whole)) << what;
    for (size_t length = 0; length < bytes.size(); ++length) {
      // A copy of exactly `length` bytes, so that a read past it is a read outside the buffer.
      std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
      TextureImage image;
      if (DecodeLibraryImage(cut, image)) {
        ASSERT_EQ(image.argb.size(), static_cast<size_t>(image.width) * image.height) << what << length;
        ASSERT_EQ(image.sourceWidth, 7 + (what == std::string("dds")) * 1) << what << length;
      } else {
        ASSERT_TRUE(image.Empty()) << what << length;
      }
    }
  }
}

}  // namespace
}  // namespace kq
