// The KQI reader: header, byte order, the power-of-two rule with nearest-neighbour resampling, and
// damaged files.
#include "formats/kqi_reader.h"

#include <gtest/gtest.h>

#include "support/kqi_writer.h"

namespace kq {
namespace {

using testing::KqiImage;
using testing::MakeKqiImage;
using testing::WriteKqi;

// Round trips images through the KQI writer and DecodeKqi. Pixels carry their own position, x in
// the low 12 bits and y above them, so (3, 2) is 0x80002003 and a wrong row, column or rounding
// shows as a wrong value. The damaged cases alter the header, the pixel count or the file length
// instead, and expect failure.
uint32_t Coded(int x, int y) {
  return 0x80000000u | (static_cast<uint32_t>(y) << 12) | static_cast<uint32_t>(x);
}

TEST(KqiReaderTest, SmallImageIsResampledToTheRoundedSize) {
  KqiImage file = MakeKqiImage(100, 60, Coded);
  TextureImage image;
  ASSERT_TRUE(DecodeKqi(WriteKqi(file), image));
  EXPECT_EQ(image.width, 128);
  EXPECT_EQ(image.height, 64);
  EXPECT_EQ(image.sourceWidth, 100);
  EXPECT_EQ(image.sourceHeight, 60);
  EXPECT_EQ(image.LevelCount(), 1);
  EXPECT_EQ(image.origin, TextureOrigin::Kqi);
  EXPECT_FALSE(image.colourKeyed);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 128; ++x) {
      // Integer division stays inside the source: the last texel reads x = 127 * 100 / 128 = 99
      // and y = 63 * 60 / 64 = 59.
      ASSERT_EQ(image.argb[y * 128 + x], Coded(x * 100 / 128, y * 60 / 64)) << x << "," << y;
    }
  }
}

TEST(KqiReaderTest, SidesOf512OrMoreAreKept) {
  TextureImage image;
  ASSERT_TRUE(DecodeKqi(WriteKqi(MakeKqiImage(600, 600, Coded)), image));
  EXPECT_EQ(image.width, 600);
  EXPECT_EQ(image.height, 600);
  // The last pixel sits at its original place, so rows are still 600 long.
  EXPECT_EQ(image.argb[599 * 600 + 599], Coded(599, 599));
}

TEST(KqiReaderTest, PixelBytesAreBlueGreenRedAlphaCopiedUnchanged) {
  KqiImage file;
  file.unused[0] = 12345;
  file.unused[1] = -1;
  file.width = 2;
  file.height = 1;
  // No pixels are set, so the bytes appended below fix the stored order independently of the
  // writer.
  std::vector<uint8_t> bytes = WriteKqi(file);
  // Pixels as stored: (B, G, R, A) = (1, 2, 3, 0) and pure black with alpha 255.
  const uint8_t pixels[] = {1, 2, 3, 0, 0, 0, 0, 255};
  bytes.insert(bytes.end(), std::begin(pixels), std::end(pixels));
  TextureImage image;
  ASSERT_TRUE(DecodeKqi(bytes, image));
  EXPECT_EQ(image.argb, (std::vector<uint32_t>{0x00030201u, 0xFF000000u}));  // no colour key
}

TEST(KqiReaderTest, DamagedFilesGiveNoTexture) {
  struct Case {
    const char* what;
    int32_t width;
    int32_t height;
    size_t pixelsStored;
  };
  // In the overflow case width times height is 1 modulo 2^32, so a 32-bit product would accept the
  // four stored pixels.
  const Case cases[] = {
      {"zero width", 0, 4, 0},
      {"negative height", 4, -4, 16},
      {"side above the limit", MAX_TEXTURE_SIDE + 1, 1, 0},
      {"size overflowing 32 bits", 0x7FFFFFFF, 0x7FFFFFFF, 4},
      {"one pixel short", 4, 4, 15},
  };
  for (const Case& c : cases) {
    KqiImage file;
    file.width = c.width;
    file.height = c.height;
    file.argb.assign(c.pixelsStored, 0xFFFFFFFFu);
    TextureImage image;
    EXPECT_FALSE(DecodeKqi(WriteKqi(file), image)) << c.what;
    EXPECT_TRUE(image.Empty()) << c.what;
  }
  std::vector<uint8_t> header = WriteKqi(MakeKqiImage(1, 1, Coded));
  // The whole file is the header plus one 4-byte pixel; each shorter length is tried, from empty
  // to one byte short.
  for (size_t length = 0; length < KQI_HEADER_SIZE + 4; ++length) {
    TextureImage image;
    EXPECT_FALSE(DecodeKqi(std::span<const uint8_t>(header).first(length), image)) << length;
  }
}

}  // namespace
}  // namespace kq
