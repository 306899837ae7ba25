// Image slots and the image table: a new entry per load, the 32 x 32 fallback of failed loads,
// the full table, giving back a movie's entries, slot numbers outside the table, textures on a
// recording device and the player without a device, damaged files, and binding a slot's texture.
#include "formats/image_slots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "formats/texture_image.h"
#include "app/loading/image_loading.h"
#include "render/image_textures.h"
#include "support/kqi_writer.h"
#include "support/psd_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "testing/recording_device.h"
#include "unit/formats/texture/image_files.h"

namespace kq {
namespace {

using testing::KqiImage;

// Loads small files written on the spot into numbered slots and checks what the image table, the
// slots and the device hold afterwards. A load takes the lowest free entry, notes the file there
// and points the slot at it; it returns the entry number, or -1 on failure. Size, texture and
// binding go from the slot number through its index to the entry, whose texture lies in a separate
// table under the same number. A file that fails to load uses up an entry too, which is why
// expected numbers sometimes skip.
std::vector<uint8_t> Kqi(int width, int height, uint32_t argb = 0xFF336699u) {
  return testing::WriteKqi(testing::MakeKqiImage(width, height, [argb](int, int) { return argb; }));
}

// A 24-bit BMP of `width` x `height` whose left column is black and the rest grey.
std::vector<uint8_t> Bmp(int width, int height) {
  std::vector<uint32_t> argb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) argb.push_back(x == 0 ? 0xFF000000u : 0xFF808080u);
  }
  testing::BmpFile bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.pixelData = testing::PackBmpColourRows(argb, width, height, 24, false);
  return testing::WriteBmp(bmp);
}

// The recorder exists even in tests without a device, where it is not attached, so they can check
// that nothing reached it. Members are destroyed in reverse order: the player goes first, while
// the device and the folder are still there.
struct ImageSlotsTest : ::testing::Test {
  explicit ImageSlotsTest(bool withDevice = true) : player(dir.Path()) {
    if (withDevice) player->device = &device;
  }

  const ImageSlot& Slot(int slot) { return player->images->slots[slot]; }
  const ImageEntry& Entry(int index) { return player->images->entries[index]; }
  DeviceHandle EntryTexture(int index) { return player->imageTextures->textures[index]; }
  // Reads the recorded calls, so it misses textures made while keepCalls is off. Those released
  // since are still counted.
  int SucceededTextures() {
    int made = 0;
    for (const DeviceCall* call : device.CallsOf(DeviceOp::CreateTexture)) made += call->succeeded ? 1 : 0;
    return made;
  }

  testing::TempDir dir;
  RecordingDevice device;  // outlives the player
  testing::TestApp player;
};

TEST_F(ImageSlotsTest, EveryLoadTakesANewEntryAndEarlierOnesStay) {
  dir.Write("a.kqi", Kqi(4, 4));
  dir.Write("b.kqi", Kqi(8, 2));
  EXPECT_EQ(LoadImageSlot(*player, 3, "a.kqi"), 0);
  EXPECT_EQ(LoadImageSlot(*player, 3, "a.kqi"), 1);  // same slot, same name: still a new entry
  EXPECT_EQ(LoadImageSlot(*player, 7, "b.kqi"), 2);

  EXPECT_EQ(Slot(3).index, 1);
  EXPECT_EQ(Slot(7).index, 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Entry(i).inUse, 1) << i;
    EXPECT_TRUE(Entry(i).loaded) << i;
    EXPECT_NE(EntryTexture(i), 0u) << i;
  }
  EXPECT_EQ(Entry(0).fileName, "a.kqi");
  EXPECT_EQ(Entry(2).fileName, "b.kqi");
  EXPECT_EQ(Entry(3).inUse, 0);
  // Entries are kept for the whole run: the texture slot 3 showed first is not released.
  EXPECT_EQ(device.LiveTextureCount(), 3);
  EXPECT_NE(ImageSlotTexture(*player->images, *player->imageTextures, 3), EntryTexture(0));
  EXPECT_EQ(ImageSlotTexture(*player->images, *player->imageTextures, 3), EntryTexture(1));
}

TEST_F(ImageSlotsTest, SizeIsTheImagesOwnAndTheTextureIsRounded) {
  dir.Write("wide.kqi", Kqi(100, 60));
  dir.Write("keyed.bmp", Bmp(3, 2));
  ASSERT_EQ(LoadImageSlot(*player, 0, "wide.kqi"), 0);
  ASSERT_EQ(LoadImageSlot(*player, 1023, "keyed.bmp"), 1);

  float width = 0.0f;
  float height = 0.0f;
  EXPECT_TRUE(ImageSlotSize(*player->images, 0, width, height));
  EXPECT_EQ(width, 100.0f);
  EXPECT_EQ(height, 60.0f);
  const RecordingDevice::Texture* kqi =
      device.FindTexture(ImageSlotTexture(*player->images, *player->imageTextures, 0));
  ASSERT_NE(kqi, nullptr);
  // Each side goes up to a power of two on its own, 100 to 128 and 60 to 64, while the slot's size
  // stays 100 x 60.
  EXPECT_EQ(kqi->width, 128);
  EXPECT_EQ(kqi->height, 64);
  EXPECT_EQ(kqi->levels.size(), 1u);

  EXPECT_TRUE(ImageSlotSize(*player->images, 1023, width, height));
  EXPECT_EQ(width, 3.0f);
  EXPECT_EQ(height, 2.0f);
  // The library's texture carries its whole mip chain, with opaque black made transparent.
  const RecordingDevice::Texture* bmp =
      device.FindTexture(ImageSlotTexture(*player->images, *player->imageTextures, 1023));
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->width, 4);
  EXPECT_EQ(bmp->height, 2);
  ASSERT_EQ(bmp->levels.size(), 3u);  // 4 x 2, 2 x 1, 1 x 1
  EXPECT_EQ(bmp->levels[2].size(), 1u);
  EXPECT_EQ(bmp->levels[0][0], 0x00000000u);
  // Texel 3 lies beyond the file's own 3 columns, yet it holds the grey: the picture fills the
  // rounded width.
  EXPECT_EQ(bmp->levels[0][3], 0xFF808080u);
}

TEST_F(ImageSlotsTest, AFailedLoadKeepsItsEntryAt32By32AndTheSlotShowsNothing) {
  dir.Write("a.kqi", Kqi(16, 16));
  ASSERT_EQ(LoadImageSlot(*player, 5, "a.kqi"), 0);
  EXPECT_EQ(LoadImageSlot(*player, 5, "missing.bmp"), -1);

  const ImageEntry& failed = Entry(1);
  EXPECT_EQ(failed.inUse, 1);
  EXPECT_FALSE(failed.loaded);
  EXPECT_EQ(failed.width, 32.0f);
  EXPECT_EQ(failed.height, 32.0f);
  EXPECT_EQ(EntryTexture(1), 0u);
  EXPECT_EQ(failed.fileName, "missing.bmp");
  // The slot's earlier success is remembered, but it no longer shows that picture.
  EXPECT_EQ(Slot(5).loaded, 1);
  EXPECT_EQ(Slot(5).index, -1);
  // Set to 1 so that the zeros below prove the call wrote them, even though it returned false.
  float width = 1.0f;
  float height = 1.0f;
  EXPECT_FALSE(ImageSlotSize(*player->images, 5, width, height));
  EXPECT_EQ(width, 0.0f);
  EXPECT_EQ(height, 0.0f);
  EXPECT_EQ(ImageSlotTexture(*player->images, *player->imageTextures, 5), 0u);

  EXPECT_EQ(LoadImageSlot(*player, 6, "a.kqi"), 2);  // the failed entry is not handed out again
}

TEST_F(ImageSlotsTest, ATextureTheDeviceRefusesIsAFailedLoad) {
  dir.Write("a.kqi", Kqi(16, 16));
  // The file itself is good; the refused texture alone makes the load fail, with the same 32 x 32
  // entry as a missing file.
  device.refuseTextures = true;
  EXPECT_EQ(LoadImageSlot(*player, 2, "a.kqi"), -1);
  EXPECT_EQ(Entry(0).inUse, 1);
  EXPECT_EQ(Entry(0).width, 32.0f);
  EXPECT_EQ(Slot(2).index, -1);
  // No earlier load of this slot succeeded, so loaded is 0 here, unlike after a failure that
  // follows a success.
  EXPECT_EQ(Slot(2).loaded, 0);
  EXPECT_EQ(device.LiveTextureCount(), 0);
}

TEST_F(ImageSlotsTest, SlotNumbersOutsideTheTableAreIgnored) {
  dir.Write("a.kqi", Kqi(4, 4));
  for (int slot : {-1, 1024, 5000}) {
    EXPECT_EQ(LoadImageSlot(*player, slot, "a.kqi"), -1) << slot;
    float width = 1.0f;
    float height = 1.0f;
    EXPECT_FALSE(ImageSlotSize(*player->images, slot, width, height)) << slot;
    EXPECT_EQ(width, 0.0f);
    EXPECT_EQ(ImageSlotTexture(*player->images, *player->imageTextures, slot), 0u);
  }
  // A refused slot number must not use up an entry, so the valid load after it still gets entry 0.
  EXPECT_EQ(Entry(0).inUse, 0);
  EXPECT_EQ(device.LiveTextureCount(), 0);
  EXPECT_EQ(LoadImageSlot(*player, 0, "a.kqi"), 0);
}

// Guards against a fresh slot counting as index 0, which would make it show whatever entry 0
// holds.
TEST_F(ImageSlotsTest, ASlotNeverLoadedShowsNothingEvenWhenEntryZeroIsTaken) {
  dir.Write("a.kqi", Kqi(4, 4));
  ASSERT_EQ(LoadImageSlot(*player, 9, "a.kqi"), 0);
  float width = 1.0f;
  float height = 1.0f;
  EXPECT_FALSE(ImageSlotSize(*player->images, 8, width, height));
  EXPECT_EQ(ImageSlotTexture(*player->images, *player->imageTextures, 8), 0u);
}

TEST_F(ImageSlotsTest, TheTableHoldsAt1024LoadsAndRefusesTheNext) {
  dir.Write("a.kqi", Kqi(1, 1));
  device.keepCalls = false;
  // Loads go round slots 0, 1 and 2. Slot 1 gets each i that leaves 1 when divided by 3, the last
  // being 1021 = 3 x 340 + 1.
  for (int i = 0; i < MAX_IMAGE_ENTRIES; ++i) ASSERT_EQ(LoadImageSlot(*player, i % 3, "a.kqi"), i);
  EXPECT_EQ(device.LiveTextureCount(), MAX_IMAGE_ENTRIES);

  // The 1025th load fails like any other, without an entry: slot 1 stops showing its picture.
  ASSERT_EQ(Slot(1).index, 1021);
  EXPECT_EQ(LoadImageSlot(*player, 1, "a.kqi"), -1);
  EXPECT_EQ(Slot(1).index, -1);
  EXPECT_EQ(ImageSlotTexture(*player->images, *player->imageTextures, 1), 0u);
  EXPECT_EQ(LoadImageSlot(*player, 700, "a.kqi"), -1);
  EXPECT_TRUE(Slot(700).requested);
  EXPECT_EQ(Slot(700).loaded, 0);
  EXPECT_EQ(device.LiveTextureCount(), MAX_IMAGE_ENTRIES);
  EXPECT_EQ(Entry(MAX_IMAGE_ENTRIES - 1).width, 1.0f);  // the last entry kept its own image
}

TEST_F(ImageSlotsTest, DamagedFilesOfEveryFormatFailWithoutATexture) {
  std::vector<uint8_t> truncatedKqi = Kqi(8, 8);
  // One byte short: 16 bytes plus 8 x 8 pixels of 4 bytes make 272, and 271 are kept.
  truncatedKqi.resize(16 + 8 * 8 * 4 - 1);
  KqiImage hugeKqi;
  // 65536 x 65536 is 2 to the 32nd, which wraps to 0 in unsigned 32-bit arithmetic, so a size
  // check on such a product would let it pass.
  hugeKqi.width = 0x10000;
  hugeKqi.height = 0x10000;
  KqiImage negativeKqi;
  negativeKqi.width = -4;
  negativeKqi.height = 4;
  negativeKqi.argb.assign(16, 0xFFFFFFFFu);

  testing::PsdImage psd;
  psd.width = 64;
  psd.height = 64;
  psd.planes = testing::MakePsdPlanes(3, 64, 64, [](int, uint32_t, uint32_t) { return uint8_t{9}; });
  std::vector<uint8_t> truncatedPsd = testing::WritePsd(psd);
  truncatedPsd.resize(truncatedPsd.size() / 2);
  testing::PsdImage bigPackBits = psd;
  bigPackBits.width = 16384;
  bigPackBits.height = 16384;
  bigPackBits.compression = 1;
  bigPackBits.planes.clear();
  // In PackBits 0x81 repeats the next byte 128 times, while one row of one channel here needs
  // 16384 bytes.
  bigPackBits.packedChannels = {{0x81, 0x01}, {0x81, 0x02}, {0x81, 0x03}};  // runs far short of the image

  testing::DdsFile dds;
  dds.width = 4096;
  dds.height = 4096;
  dds.formatFlags = 0x4;  // four-character code
  dds.fourCc[0] = 'D';
  dds.fourCc[1] = 'X';
  dds.fourCc[2] = 'T';
  dds.fourCc[3] = '1';
  // DXT1 packs 4 x 4 pixels into 8 bytes, so this size needs 1024 x 1024 x 8 bytes, over 8
  // million; 64 bytes are just 8 blocks.
  dds.data.assign(64, 0);  // far less than the blocks the size asks for

  std::vector<uint8_t> truncatedPng =
      testing::WritePngFile(std::vector<uint32_t>(64, 0xFF102030u), 8, 8, false);
  truncatedPng.resize(truncatedPng.size() / 2);
  std::vector<uint8_t> truncatedBmp = Bmp(16, 16);
  truncatedBmp.resize(40);  // inside the info header

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"short.kqi", truncatedKqi},
      {"huge.kqi", testing::WriteKqi(hugeKqi)},
      {"negative.KQI", testing::WriteKqi(negativeKqi)},
      {"header.kqi", {1, 2, 3}},
      {"half.psd", truncatedPsd},
      {"runs.PSD", testing::WritePsd(bigPackBits)},
      {"blocks.dds", testing::WriteDds(dds)},
      {"half.png", truncatedPng},
      {"header.bmp", truncatedBmp},
      {"empty.jpg", {}},
      {"noise.tga", {0xFF, 0xFE, 0x00, 0x13, 0x77}},
  };
  // Serves as the entry number too: each failed load takes the next free entry, so slots and
  // entries run in step from 0.
  int slot = 0;
  for (const Case& c : cases) {
    dir.Write(c.name, c.bytes);
    EXPECT_EQ(LoadImageSlot(*player, slot, c.name), -1) << c.name;
    EXPECT_EQ(Entry(slot).width, 32.0f) << c.name;
    EXPECT_EQ(Entry(slot).height, 32.0f) << c.name;
    EXPECT_EQ(EntryTexture(slot), 0u) << c.name;
    ++slot;
  }
  // The live count alone would miss a texture made and then released again; this one rules that
  // out.
  EXPECT_EQ(SucceededTextures(), 0);
  EXPECT_EQ(device.LiveTextureCount(), 0);
}

TEST_F(ImageSlotsTest, GivingBackTheMoviesImagesReleasesThemAndLeavesTheOthers) {
  dir.Write("a.kqi", Kqi(4, 4));
  dir.Write("b.kqi", Kqi(8, 2));
  ASSERT_EQ(LoadImageSlot(*player, 0, "a.kqi"), 0);  // a script's
  // An entry takes its owner from this setting when it is loaded, so it must be set before the
  // loads it is meant for.
  player->images->loadsFor = ImageOwner::Movie;
  ASSERT_EQ(LoadImageSlot(*player, 1, "b.kqi"), 1);
  ASSERT_EQ(LoadImageSlot(*player, 2, "missing.kqi"), -1);  // a failed load still takes entry 2
  ASSERT_EQ(LoadImageSlot(*player, 3, "b.kqi"), 3);
  player->images->loadsFor = ImageOwner::Run;
  ASSERT_EQ(LoadImageSlot(*player, 3, "a.kqi"), 4);  // the script takes slot 3 over
  // Taken before the release, which sets the entries' handles to 0; the checks on the device below
  // still need the old values.
  DeviceHandle movieTexture = EntryTexture(1);
  DeviceHandle overTexture = EntryTexture(3);
  ASSERT_EQ(device.LiveTextureCount(), 4);

  ReleaseMovieImages(*player);
  for (int i : {1, 2, 3}) {
    EXPECT_EQ(Entry(i).inUse, 0) << i;
    EXPECT_EQ(EntryTexture(i), 0u) << i;
  }
  EXPECT_EQ(device.FindTexture(movieTexture), nullptr);
  EXPECT_EQ(device.FindTexture(overTexture), nullptr);
  EXPECT_EQ(device.LiveTextureCount(), 2);
  // Slot 1 shows nothing again, as at start-up; slots 0 and 3 keep the script's images.
  EXPECT_EQ(Slot(1).index, -1);
  EXPECT_EQ(Slot(1).loaded, 0);
  EXPECT_EQ(ImageSlotTexture(*player->images, *player->imageTextures, 1), 0u);
  EXPECT_EQ(ImageSlotTexture(*player->images, *player->imageTextures, 0), EntryTexture(0));
  // The release freed slot 3's former entry 3, but the slot had moved on to entry 4. Slots are
  // cleared by where they point now, not by what they once showed.
  EXPECT_EQ(Slot(3).index, 4);
  EXPECT_NE(ImageSlotTexture(*player->images, *player->imageTextures, 3), 0u);

  // The entries given back are handed out again, lowest first.
  EXPECT_EQ(LoadImageSlot(*player, 9, "b.kqi"), 1);
  // The reused entry takes the new owner. Had it kept the movie's mark, the release below would
  // take the script's picture away.
  EXPECT_EQ(Entry(1).owner, ImageOwner::Run);
  ReleaseMovieImages(*player);  // nothing of the movie's is left
  EXPECT_EQ(device.LiveTextureCount(), 3);
}

TEST_F(ImageSlotsTest, BindingSetsTheSlotsTextureOnStageZero) {
  dir.Write("a.kqi", Kqi(4, 4));
  ASSERT_EQ(LoadImageSlot(*player, 12, "a.kqi"), 0);
  DeviceHandle texture = ImageSlotTexture(*player->images, *player->imageTextures, 12);
  ASSERT_NE(texture, 0u);
  // Drops the calls made while loading so that the count at the end covers the five binds alone.
  device.ClearCalls();
  BindImageTexture(player->device, *player->images, *player->imageTextures, 12);
  EXPECT_EQ(device.State().texture, texture);
  // A slot without a picture binds 0 instead of leaving the last texture in place, so later
  // drawing can't pick up a stale image.
  BindImageTexture(player->device, *player->images, *player->imageTextures, -1);
  EXPECT_EQ(device.State().texture, 0u);
  BindImageTexture(player->device, *player->images, *player->imageTextures, 12);
  BindImageTexture(player->device, *player->images, *player->imageTextures, 13);  // never loaded: no texture
  EXPECT_EQ(device.State().texture, 0u);
  BindImageTexture(player->device, *player->images, *player->imageTextures, 4096);
  EXPECT_EQ(device.State().texture, 0u);
  // Five binds give five calls: the last sets 0 over 0 and is sent all the same.
  EXPECT_EQ(device.CallsOf(DeviceOp::SetTexture).size(), 5u);
}

// Passes false so that the player has no device and loading stops at the decoded file.
struct ImageSlotsWithoutDeviceTest : ImageSlotsTest {
  ImageSlotsWithoutDeviceTest() : ImageSlotsTest(false) {}
};

TEST_F(ImageSlotsWithoutDeviceTest, DecodedFilesLoadWithTheirSizeAndNoTexture) {
  dir.Write("wide.kqi", Kqi(100, 60));
  dir.Write("short.kqi", std::vector<uint8_t>{1, 2, 3, 4});
  EXPECT_EQ(LoadImageSlot(*player, 4, "wide.kqi"), 0);
  EXPECT_EQ(LoadImageSlot(*player, 5, "short.kqi"), -1);
  EXPECT_EQ(LoadImageSlot(*player, 6, "wide.kqi"), 2);

  // Without a device, loaded means that the file was decoded; having no texture is no failure.
  EXPECT_TRUE(Entry(0).loaded);
  EXPECT_EQ(EntryTexture(0), 0u);
  EXPECT_EQ(Slot(4).loaded, 1);
  float width = 0.0f;
  float height = 0.0f;
  EXPECT_TRUE(ImageSlotSize(*player->images, 4, width, height));
  EXPECT_EQ(width, 100.0f);
  EXPECT_EQ(height, 60.0f);
  EXPECT_FALSE(Entry(1).loaded);
  EXPECT_EQ(Entry(1).width, 32.0f);
  EXPECT_EQ(Slot(5).index, -1);
  BindImageTexture(player->device, *player->images, *player->imageTextures, 4);  // no device: nothing to do
  EXPECT_EQ(device.Calls().size(), 0u);
}

}  // namespace
}  // namespace kq
