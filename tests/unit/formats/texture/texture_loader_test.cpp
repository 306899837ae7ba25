// Loading a texture by file name: the exact extension test, the PSD fallback to the library loader,
// and files that cannot be read.
#include "formats/texture_loader.h"

#include <gtest/gtest.h>

#include "base/native_file_system.h"
#include "image_files.h"
#include "app/loading/texture_loading.h"
#include "support/kqi_writer.h"
#include "support/psd_writer.h"
#include "support/temp_dir.h"

namespace kq {
namespace {

// Only all-lower and all-upper spellings select the KQI or PSD reader. What counts is the end of
// the name after its last dot, so a bare "kqi", a dot in a folder name or a trailing space leads
// to the library loader.
TEST(TextureLoaderTest, ExtensionIsComparedExactly) {
  const std::pair<const char*, TextureReader> cases[] = {
      {"a.kqi", TextureReader::Kqi},         {"a.KQI", TextureReader::Kqi},
      {"a.Kqi", TextureReader::Library},     {"a.kQI", TextureReader::Library},
      {"a.psd", TextureReader::Psd},         {"a.PSD", TextureReader::Psd},
      {"a.Psd", TextureReader::Library},     {"a.bmp", TextureReader::Library},
      {"a.kqi.bmp", TextureReader::Library}, {"a.bmp.kqi", TextureReader::Kqi},
      {"kqi", TextureReader::Library},       {"dir.kqi\\image", TextureReader::Library},
      {"a.kqi ", TextureReader::Library},    {"a.", TextureReader::Library},
  };
  for (const auto& [name, reader] : cases) EXPECT_EQ(TextureReaderForName(name), reader) << name;
}

class TextureLoaderFilesTest : public ::testing::Test {
 protected:
  // Must stay declared before files, which is built from its path; members are destroyed in
  // reverse, so the folder also outlives the file system.
  testing::TempDir dir;
  NativeFileSystem files{dir.Path()};

  bool Load(std::string_view name, TextureImage& image) {
    // Tests write new files between loads, so listings remembered from an earlier load must not be
    // used.
    files.ForgetListings();
    return LoadTextureFile(files, name, image);
  }
};

TEST_F(TextureLoaderFilesTest, EachReaderIsReachedByItsName) {
  // Every texel is opaque black, the very value a colour key would clear, so an unchanged texel
  // proves that none was applied.
  std::vector<uint8_t> kqi =
      testing::WriteKqi(testing::MakeKqiImage(3, 3, [](int, int) { return 0xFF000000u; }));
  dir.Write("tex/Image.KQI", kqi);
  TextureImage image;
  ASSERT_TRUE(Load("tex\\image.KQI", image));  // the file system finds the folder and name by folding case
  EXPECT_EQ(image.origin, TextureOrigin::Kqi);
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.argb[0], 0xFF000000u);  // no colour key for KQI

  // The same bytes under a mixed-case extension go to the library loader, which knows no KQI.
  dir.Write("mixed.Kqi", kqi);
  // The image still holds the texture from the load above, so this also checks that a failed load
  // clears old contents.
  EXPECT_FALSE(Load("mixed.Kqi", image));
  EXPECT_TRUE(image.Empty());

  testing::PsdImage psd;
  psd.width = psd.height = 2;
  psd.planes = testing::MakePsdPlanes(3, 2, 2, [](int c, uint32_t x, uint32_t) { return uint8_t(c + x); });
  dir.Write("a.psd", testing::WritePsd(psd));
  ASSERT_TRUE(Load("a.psd", image));
  EXPECT_EQ(image.origin, TextureOrigin::Psd);

  // The first pixel is opaque black so that the colour key of the library path has something to
  // clear.
  std::vector<uint32_t> pixels = {0xFF000000u, 0xFF00FF00u};
  dir.Write("b.png", testing::WritePngFile(pixels, 2, 1, false));
  ASSERT_TRUE(Load("b.png", image));
  EXPECT_EQ(image.origin, TextureOrigin::Library);
  EXPECT_EQ(image.argb[0], 0u);  // colour key
  EXPECT_TRUE(image.pointFiltered);
}

TEST_F(TextureLoaderFilesTest, PsdOutsideTheSubsetFallsToTheLibraryLoader) {
  std::vector<uint32_t> pixels = {0xFF102030u, 0xFF405060u};
  // The name selects the PSD reader, which refuses the PNG bytes for lack of its signature; the
  // library loader then goes by the content, not the extension.
  dir.Write("really_a_bmp.PSD", testing::WritePngFile(pixels, 2, 1, false));
  testing::PsdImage sixteenBit;
  sixteenBit.width = sixteenBit.height = 1;
  sixteenBit.depth = 16;
  // Two bytes per plane make one complete 16-bit sample, so the depth is the reason the PSD reader
  // refuses, not missing data.
  sixteenBit.planes = {{0, 0}, {0, 0}, {0, 0}};
  dir.Write("deep.psd", testing::WritePsd(sixteenBit));
  TextureImage image;
  ASSERT_TRUE(Load("really_a_bmp.PSD", image));
  EXPECT_EQ(image.origin, TextureOrigin::Library);
  // The texels come through unchanged because neither is black and the sides, 2 and 1, are already
  // powers of two.
  EXPECT_EQ(image.argb, pixels);
  EXPECT_FALSE(Load("deep.psd", image));
  EXPECT_TRUE(image.Empty());
}

TEST_F(TextureLoaderFilesTest, MissingEmptyAndUnreadableNamesGiveNoTexture) {
  dir.MakeDir("folder.bmp");
  dir.Write("empty.bmp", std::string_view());
  dir.Write("short.kqi", std::string_view("\x01\x02"));
  for (const char* name : {"", "missing.bmp", "missing.kqi", "folder.bmp", "empty.bmp", "short.kqi"}) {
    TextureImage image;
    // Filled beforehand so that the check for emptiness shows the failed load cleared the image,
    // rather than never having touched it.
    image.argb = {1, 2, 3};
    EXPECT_FALSE(Load(name, image)) << name;
    EXPECT_TRUE(image.Empty()) << name;
  }
}

}  // namespace
}  // namespace kq
