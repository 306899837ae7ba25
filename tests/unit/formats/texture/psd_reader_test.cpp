// The PSD subset: channel mapping, the three-channel transparency rule, raw and PackBits data,
// placement in the rounded texture, refused variants and damaged files.
#include "formats/psd_reader.h"

#include <gtest/gtest.h>

#include "support/psd_writer.h"

namespace kq {
namespace {

using testing::MakePsdPlanes;
using testing::PsdImage;
using testing::WritePsd;

// Channel c of pixel (x, y); pixel (0, 0) is pure black in every channel.
uint8_t Sample(int c, uint32_t x, uint32_t y) {
  // This one black pixel exercises the three-channel transparency rule. Everywhere else the
  // channels differ by steps of 10, so they can never all be 0 together.
  if (x == 0 && y == 0) return 0;
  // Distinct steps per channel make swapped channels or a row offset show up: pixel (1, 2) gives
  // 43, 53, 63 for channels 0 to 2. Large coordinates wrap modulo 256 through the cast.
  return static_cast<uint8_t>(10 * (c + 1) + x + 16 * y);
}

// Fields not set here keep the defaults of PsdImage, so a test can change one property of an
// otherwise accepted image before writing it.
PsdImage MakeImage(int channels, uint32_t width, uint32_t height, uint16_t compression) {
  PsdImage psd;
  psd.channels = static_cast<uint16_t>(channels);
  psd.width = width;
  psd.height = height;
  psd.compression = compression;
  psd.planes = MakePsdPlanes(channels, width, height, Sample);
  return psd;
}

// Works out the texel independently of the reader, as 0xAARRGGBB. With three channels, pixel (1,
// 0) holds 11, 21, 31 and gives 0xFF0B151F; with four, alpha is 41 and the result 0x290B151F.
uint32_t Expected(int channels, uint32_t x, uint32_t y) {
  auto channel = [&](int c) -> uint32_t { return c < channels ? Sample(c, x, y) : 0u; };
  uint32_t rgb = (channel(0) << 16) | (channel(1) << 8) | channel(2);
  // Only exactly three channels derive alpha from the colour. With 0 or 1 channels, channel(3)
  // yields 0, so the whole image is expected to be transparent.
  uint32_t alpha = channels == 3 ? (rgb == 0 ? 0u : 255u) : channel(3);
  return (alpha << 24) | rgb;
}

class PsdChannelsTest : public ::testing::TestWithParam<std::tuple<int, uint16_t>> {};

TEST_P(PsdChannelsTest, ChannelsBecomeRedGreenBlueAlpha) {
  auto [channels, compression] = GetParam();
  TextureImage image;
  ASSERT_TRUE(DecodePsd(WritePsd(MakeImage(channels, 5, 3, compression)), image));
  EXPECT_EQ(image.width, 8);
  EXPECT_EQ(image.height, 4);
  EXPECT_EQ(image.sourceWidth, 5);
  EXPECT_EQ(image.sourceHeight, 3);
  EXPECT_EQ(image.LevelCount(), 1);
  // Walks the rounded 8x4 texture, not the 5x3 source, so the padding is checked too. The row
  // stride is therefore 8.
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      uint32_t want = x < 5 && y < 3 ? Expected(channels, x, y) : 0u;  // beside the image: transparent black
      EXPECT_EQ(image.argb[y * 8 + x], want) << channels << " channels at " << x << "," << y;
    }
  }
}

// 3 channels: black transparent, the rest opaque; 4: the fourth is alpha, black or not; fewer:
// missing channels (alpha included) read 0; more: the ones past the fourth are ignored.
INSTANTIATE_TEST_SUITE_P(RawAndPackBits, PsdChannelsTest,
                         ::testing::Combine(::testing::Values(0, 1, 3, 4, 6), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<PsdChannelsTest::ParamType>& info) {
                           // Test names must be unique and free of punctuation, so the tuple
                           // becomes a name such as Channels3PackBits.
                           return "Channels" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) == 0 ? "Raw" : "PackBits");
                         });

TEST(PsdReaderTest, FourthChannelIsAlphaEvenForBlack) {
  PsdImage psd = MakeImage(4, 1, 1, 0);
  // The only pixel is (0, 0), where Sample gives 0 for alpha as well; an explicit 200 (0xC8)
  // separates stored alpha from the black rule.
  psd.planes = {{0}, {0}, {0}, {200}};
  TextureImage image;
  ASSERT_TRUE(DecodePsd(WritePsd(psd), image));
  EXPECT_EQ(image.argb[0], 0xC8000000u);
}

TEST(PsdReaderTest, SidesOf512OrMoreAreKept) {
  TextureImage image;
  ASSERT_TRUE(DecodePsd(WritePsd(MakeImage(3, 600, 600, 1)), image));
  EXPECT_EQ(image.width, 600);
  EXPECT_EQ(image.height, 600);
  // The last texel is right only if decoding stayed aligned through all 600 rows. Its samples wrap
  // to 209, 219 and 229.
  EXPECT_EQ(image.argb[599 * 600 + 599], Expected(3, 599, 599));
}

TEST(PsdReaderTest, SectionsAreSkippedByTheirLengths) {
  PsdImage psd = MakeImage(3, 2, 2, 0);
  // Three sections of different odd lengths with non-zero content: a length misread or padded by
  // even one byte would shift the samples that follow.
  psd.colourModeData = {1, 2, 3};
  psd.imageResources.assign(37, 0xAB);
  psd.layerAndMask.assign(5, 0xCD);
  TextureImage image;
  ASSERT_TRUE(DecodePsd(WritePsd(psd), image));
  EXPECT_EQ(image.argb[1], Expected(3, 1, 0));
}

TEST(PsdReaderTest, PackBitsStreamRunsAcrossRowsAndIsCutAtTheChannelEnd) {
  PsdImage psd;
  psd.channels = 4;
  psd.width = 3;
  psd.height = 2;
  psd.compression = 1;
  // Each header byte is read as signed: a negative n repeats the next byte 1 - n times, so 0xFB
  // (-5) makes 6 copies, while n from 0 up copies the next n + 1 bytes.
  psd.packedChannels = {
      {0xFB, 9},                       // one run of 6 over both rows
      {0xF8, 7},                       // a run of 9, cut after the channel's 6 samples
      {0x80, 0x05, 1, 2, 3, 4, 5, 6},  // a header that does nothing, then a literal of 6
      {0x02, 10, 20, 30, 0xFD, 128},   // a literal of 3, then a run of 4 cut to 3
  };
  TextureImage image;
  ASSERT_TRUE(DecodePsd(WritePsd(psd), image));
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 2);
  EXPECT_EQ(image.argb[0], 0x0A090701u);
  EXPECT_EQ(image.argb[2], 0x1E090703u);
  EXPECT_EQ(image.argb[3], 0u);
  // Index 4 is pixel (0, 1), because rows are 4 texels wide after rounding. It takes the fourth
  // sample of each channel: 9, 7, 4 and alpha 128 (0x80).
  EXPECT_EQ(image.argb[4], 0x80090704u);
  EXPECT_EQ(image.argb[6], 0x80090706u);
}

TEST(PsdReaderTest, RefusesFilesOutsideTheSubset) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because none of the lambdas captures anything.
    void (*change)(PsdImage&);
  };
  const Case cases[] = {
      {"version 2", [](PsdImage& p) { p.version = 2; }},
      {"17 channels", [](PsdImage& p) { p.channels = 17; }},
      {"16-bit samples", [](PsdImage& p) { p.depth = 16; }},
      {"CMYK colour mode", [](PsdImage& p) { p.colourMode = 4; }},
      {"zip compression", [](PsdImage& p) { p.compression = 2; }},
      {"zero width", [](PsdImage& p) { p.width = 0; }},
      {"width above the limit", [](PsdImage& p) { p.width = MAX_TEXTURE_SIDE + 1; }},
      {"gigantic size", [](PsdImage& p) { p.width = p.height = 0xFFFFFFFFu; }},
      {"raw data short", [](PsdImage& p) { p.planes.back().pop_back(); }},
      {"section longer than the file",
       [](PsdImage& p) {
         p.layerAndMask.assign(1, 0);
         p.planes.clear();
       }},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh valid image, so a refusal comes from its own change and not
    // from an earlier one.
    PsdImage psd = MakeImage(3, 4, 4, 0);
    c.change(psd);
    std::vector<uint8_t> bytes = WritePsd(psd);
    // With no planes, the file ends in the 4-byte layer length, 1 byte of layer data and the
    // 2-byte compression field. Seven bytes from the end is thus the top byte of the big-endian
    // length, which becomes 0xFF000001.
    if (std::string_view(c.what) == "section longer than the file") bytes[bytes.size() - 7] = 0xFF;
    TextureImage image;
    EXPECT_FALSE(DecodePsd(bytes, image)) << c.what;
    EXPECT_TRUE(image.Empty()) << c.what;
  }
  std::vector<uint8_t> bytes = WritePsd(MakeImage(3, 4, 4, 0));
  bytes[0] = '9';
  TextureImage image;
  EXPECT_FALSE(DecodePsd(bytes, image)) << "signature";
}

TEST(PsdReaderTest, TruncatedFilesAreRefusedAtEveryLength) {
  for (uint16_t compression : {uint16_t{0}, uint16_t{1}}) {
    std::vector<uint8_t> bytes = WritePsd(MakeImage(4, 7, 5, compression));
    // Stops one short of the full size, so each proper prefix is tried, the empty one included.
    for (size_t length = 0; length < bytes.size(); ++length) {
      TextureImage image;
      EXPECT_FALSE(DecodePsd(std::span<const uint8_t>(bytes).first(length), image)) << length;
    }
  }
}

TEST(PsdReaderTest, PackBitsClaimOfAGiganticImageIsRefusedBeforeDecoding) {
  PsdImage psd;
  psd.channels = 3;
  // The sides sit exactly on the limit, so the size alone is no ground for refusal and the short
  // streams have to be.
  psd.width = psd.height = MAX_TEXTURE_SIDE;
  psd.compression = 1;
  // Each stream expands to only 128 samples: 0x81 is -127, which repeats the next byte 128 times.
  psd.packedChannels = {{0x81, 1}, {0x81, 2}, {0x81, 3}};
  std::vector<uint8_t> bytes = WritePsd(psd);  // holds the row table, but streams far too short
  TextureImage image;
  EXPECT_FALSE(DecodePsd(bytes, image));
}

}  // namespace
}  // namespace kq
