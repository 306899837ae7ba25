// The texture readers on real files written by other tools (tests/data).
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/library_image.h"
#include "formats/library_image_decoders.h"
#include "formats/psd_reader.h"

namespace kq {
namespace {

// Runs the image decoders over sample files under KQ_SAMPLES_DIR and checks what comes out.
// READ_SAMPLE loads a file through SamplePath into a byte vector, and the test hands those bytes
// to DecodeLibraryImage, DecodePsd or one of the two lower-level decoders. Two parameterised
// suites check sizes against tables of known files. The single tests cover one property each: row
// order, agreement between decoders, alpha, or refusal of damaged input. READ_SAMPLE contains an
// ASSERT, which returns from the calling function, so it only works directly inside a void test
// body.
std::string SamplePath(const std::string& relative) { return std::string(KQ_SAMPLES_DIR) + "/" + relative; }

// The sample's bytes; fails the test when the file is not there.
#define READ_SAMPLE(relative, bytes)                                                          \
  do {                                                                                        \
    std::ifstream stream(SamplePath(relative), std::ios::binary);                             \
    ASSERT_TRUE(stream) << "sample " << (relative) << " not found under " << KQ_SAMPLES_DIR;  \
    (bytes).assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()); \
  } while (0)

// Test names from the sample's file name ("bmp/a-b.bmp" -> "bmp_a_b_bmp").
template <typename Param>
std::string SampleName(const ::testing::TestParamInfo<Param>& info) {
  std::string name = info.param.file;
  for (char& c : name) {
    // The cast matters: isalnum is undefined for a negative char, which a non-ASCII byte can be
    // where char is signed.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

struct SampleCase {
  const char* file;
  int width;
  int height;
};

class LibrarySampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(LibrarySampleTest, DecodesToItsOwnSize) {
  const SampleCase& c = GetParam();
  std::vector<uint8_t> bytes;
  READ_SAMPLE(c.file, bytes);
  TextureImage image;
  ASSERT_TRUE(DecodeLibraryImage(bytes, image)) << c.file;
  EXPECT_EQ(image.sourceWidth, c.width);
  EXPECT_EQ(image.sourceHeight, c.height);
  // The source size is kept beside a size rounded up to powers of two: the 113 by 150 JPEG must
  // report 113 and 150 as its source and 128 by 256 as its own size.
  EXPECT_EQ(image.width, NextPowerOfTwo(c.width));
  EXPECT_EQ(image.height, NextPowerOfTwo(c.height));
  // Whatever the shape, the chain has to run down to a single texel; a non-square image such as
  // 128 by 256 must not stop when its shorter side reaches 1.
  EXPECT_EQ(image.mipLevels.back().width, 1);
  EXPECT_EQ(image.mipLevels.back().height, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, LibrarySampleTest,
    ::testing::Values(
        SampleCase{"bmp/dxsdk_tiger.bmp", 256, 256}, SampleCase{"bmp/imagers_Info_8_Bit_Top_Down.bmp", 6, 6},
        SampleCase{"bmp/imagers_pal8rle.bmp", 127, 64}, SampleCase{"bmp/imagers_rgb24.bmp", 127, 64},
        SampleCase{"bmp/imagers_rgba32.bmp", 127, 64}, SampleCase{"dds/dxsdk_Misc_seafloor.dds", 256, 256},
        SampleCase{"dds/dxsdk_Tutorial07_seafloor.dds", 256, 256},
        SampleCase{"dds/dxsdk_powerplant_re_bar_trans.dds", 256, 256},
        SampleCase{"dds/pillow_dxt5-colorblock-alpha-issue-4142.dds", 4, 4},
        SampleCase{"jpeg/assimp_IRR_wal69ar_small.jpg", 250, 250},
        SampleCase{"jpeg/imagers_portrait_2.jpg", 113, 150},
        SampleCase{"jpeg/imagers_progressive_test.jpg", 32, 23},
        SampleCase{"png/imagers_tbbn3p08.png", 32, 32}, SampleCase{"png/pngsuite_basn2c08.png", 32, 32},
        SampleCase{"png/pngsuite_basn3p08.png", 32, 32}, SampleCase{"tga/pillow_rgb32rle.tga", 199, 199},
        SampleCase{"tga/pillow_tga_id_field.tga", 100, 100}),
    [](const ::testing::TestParamInfo<SampleCase>& info) {
      // The stem drops the folder and the extension, unlike SampleName, so two samples with the
      // same stem in different folders would get the same test name, which GoogleTest rejects.
      std::string name = std::filesystem::path(info.param.file).stem().string();
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// Mean difference per channel between two equally sized images.
double MeanDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  // Alpha counts as a channel too. One texel of 0xFF102030 against 0xFF102034 differs by 4 in one
  // channel of four, a mean of 1.0. The images must not be empty, or the division is zero by zero.
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      // Both channels become int before the subtraction, since an unsigned difference below zero
      // would wrap to a huge value.
      sum += std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF));
    }
  }
  return sum / (a.size() * 4.0);
}

TEST(TextureSampleTest, RunLengthBmpShowsTheSamePictureAsTheTrueColourOne) {
  std::vector<uint8_t> rle;
  std::vector<uint8_t> rgb;
  READ_SAMPLE("bmp/imagers_pal8rle.bmp", rle);
  READ_SAMPLE("bmp/imagers_rgb24.bmp", rgb);
  TextureImage fromRle;
  TextureImage fromRgb;
  // Both files are 127 by 64 in the table above, which gives MeanDifference the equal sizes it
  // needs.
  ASSERT_TRUE(DecodeLibraryImage(rle, fromRle, false));
  ASSERT_TRUE(DecodeLibraryImage(rgb, fromRgb, false));
  // The palette version is quantised; the rows must still line up.
  EXPECT_LT(MeanDifference(fromRle.argb, fromRgb.argb), 20.0);  // upside down it is about 40
}

TEST(TextureSampleTest, PaletteBmpsAgreeWithStbImage) {
  // Both samples keep their indices within the palette, where the two decoders must agree.
  for (const char* file : {"bmp/dxsdk_tiger.bmp", "bmp/imagers_Info_8_Bit_Top_Down.bmp"}) {
    std::vector<uint8_t> bytes;
    READ_SAMPLE(file, bytes);
    TextureLevel own;
    TextureLevel stb;
    // Both decoders are called directly, so the comparison does not depend on which one
    // DecodeLibraryImage would pick for the file.
    ASSERT_TRUE(DecodeBmpImage(bytes, own)) << file;
    ASSERT_TRUE(DecodeStbImage(bytes, stb)) << file;
    EXPECT_EQ(own.width, stb.width) << file;
    EXPECT_EQ(own.height, stb.height) << file;
    EXPECT_EQ(own.argb, stb.argb) << file;
  }
}

TEST(TextureSampleTest, Dxt5ColourBlockAlwaysHasFourColours) {
  // The block's first colour is below its second, which in DXT1 would mean three colours and
  // transparent black; DXT5 colour blocks never have that mode.
  std::vector<uint8_t> bytes;
  READ_SAMPLE("dds/pillow_dxt5-colorblock-alpha-issue-4142.dds", bytes);
  TextureImage image;
  ASSERT_TRUE(DecodeLibraryImage(bytes, image, false));
  for (uint32_t texel : image.argb) {
    // A texel in the transparent black of the three-colour mode would have all its colour bits
    // zero.
    EXPECT_NE(texel & 0xFFFFFFu, 0u);
    // The alpha comes from the block's separate alpha half and must stay between 90 and 98, so
    // neither 0 nor 255 may appear.
    EXPECT_GE(texel >> 24, 0x5Au);
    EXPECT_LE(texel >> 24, 0x62u);
  }
}

TEST(TextureSampleTest, ProgressiveJpegCutAnywhereInItsScansGivesNoTexture) {
  // All its scans are read before the first row comes out: a cut in any of them, or just the end
  // marker missing, is a file that ended early.
  std::vector<uint8_t> bytes;
  READ_SAMPLE("jpeg/imagers_progressive_test.jpg", bytes);
  TextureImage whole;
  // The whole file must decode first; otherwise the refusals below would prove nothing about the
  // cuts.
  ASSERT_TRUE(DecodeLibraryImage(bytes, whole));
  // The last length drops just two bytes, the size of a JPEG end marker. The sizes are unsigned,
  // so the sample has to be longer than 40 bytes.
  for (size_t keep : {bytes.size() / 2, bytes.size() * 3 / 4, bytes.size() - 40, bytes.size() - 2}) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    TextureImage image;
    EXPECT_FALSE(DecodeLibraryImage(cut, image)) << keep << " of " << bytes.size() << " bytes";
    EXPECT_TRUE(image.Empty());
  }
}

TEST(TextureSampleTest, CorruptPngIsRefused) {
  std::vector<uint8_t> bytes;
  READ_SAMPLE("png/pngsuite_xcsn0g01.png", bytes);
  TextureImage image;
  EXPECT_FALSE(DecodeLibraryImage(bytes, image));
  EXPECT_TRUE(image.Empty());
}

TEST(TextureSampleTest, PngTransparencyBecomesAlpha) {
  std::vector<uint8_t> bytes;
  READ_SAMPLE("png/imagers_tbbn3p08.png", bytes);
  TextureImage image;
  ASSERT_TRUE(DecodeLibraryImage(bytes, image));
  size_t transparent = 0;
  // The comparison adds 1 for each fully transparent texel. The count must lie strictly between
  // none and all, so an image made wholly opaque or wholly clear fails.
  for (uint32_t texel : image.argb) transparent += (texel >> 24) == 0;
  EXPECT_GT(transparent, 0u);
  EXPECT_LT(transparent, image.argb.size());
}

struct PsdSample {
  const char* file;
  int width;
  int height;
  // A value of 3 turns on the alpha check in the test; the four-channel sample is checked for its
  // sizes only.
  int channels;
};

class PsdSampleTest : public ::testing::TestWithParam<PsdSample> {};

TEST_P(PsdSampleTest, DecodesTheMergedImage) {
  const PsdSample& c = GetParam();
  std::vector<uint8_t> bytes;
  READ_SAMPLE(c.file, bytes);
  TextureImage image;
  ASSERT_TRUE(DecodePsd(bytes, image)) << c.file;
  EXPECT_EQ(image.sourceWidth, c.width);
  EXPECT_EQ(image.sourceHeight, c.height);
  EXPECT_EQ(image.width, RoundTextureSide(c.width));
  EXPECT_EQ(image.height, RoundTextureSide(c.height));
  // Three-channel images are opaque except where pure black.
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      // Rows are image.width texels apart, not c.width, because the sides may have been rounded.
      // The loops stay within the source size and leave any texels beyond it unchecked.
      uint32_t texel = image.argb[static_cast<size_t>(y) * image.width + x];
      if (c.channels == 3) {
        // ASSERT stops at the first wrong texel; EXPECT could print up to 16384 failures for the
        // 128 by 128 sample.
        ASSERT_EQ(texel >> 24, (texel & 0xFFFFFFu) == 0 ? 0u : 255u) << x << "," << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, PsdSampleTest,
                         ::testing::Values(PsdSample{"psd/pillow_hopper.psd", 128, 128, 3},
                                           PsdSample{"psd/psdtools_1layer.psd", 101, 55, 3},
                                           PsdSample{"psd/psdtools_colormodes_4x4_8bit_rgb.psd", 4, 4, 3},
                                           PsdSample{"psd/psdtools_colormodes_4x4_8bit_rgba.psd", 4, 4, 4}),
                         SampleName<PsdSample>);

}  // namespace
}  // namespace kq
