// Model textures: a KQP model's texture entries loaded into its slot's handles with the files' own
// sizes, failed and refused textures, indices outside the table, reloading, and the player without
// a device.
#include "render/model_textures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/loading/model_loading.h"
#include "app/loading/model_texture_loading.h"
#include "scene/model_slots.h"
#include "support/kqi_writer.h"
#include "support/kqp_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "testing/recording_device.h"
#include "unit/formats/texture/image_files.h"

namespace kq {
namespace {

// Runs model loading over real files: a test writes textures and a quad model into a temporary
// directory, loads the model into a slot, and compares what the slot's record, the loaded query
// and the device handle say about an entry. The recording device keeps the textures it was asked
// to create, so a leaked or stale one shows in its counts. Texture files must be written before
// the load that names them. The KQI images have opaque black in column 0 and half-transparent red
// elsewhere, which lets a texel tell its source column.
std::vector<uint8_t> Kqi(int width, int height) {
  return testing::WriteKqi(
      testing::MakeKqiImage(width, height, [](int x, int) { return x == 0 ? 0xFF000000u : 0x80FF0000u; }));
}

std::vector<uint8_t> Png(int width, int height) {
  return testing::WritePngFile(std::vector<uint32_t>(static_cast<size_t>(width * height), 0xFF204060u), width,
                               height, false);
}

// The quad model with texture entries 1.. naming `names` (entry 0 unused, as the editor writes it).
testing::KqpModel TexturedQuad(const std::vector<std::string>& names) {
  testing::KqpModel model = testing::MakeKqpQuad();
  // This unnamed entry takes index 0, so names[0] lands at index 1, the index the quad's group is
  // pointed at.
  model.textures.push_back({0, ""});
  for (const std::string& name : names) model.textures.push_back({1, name});
  model.groups[0].textureIndex = 1;
  return model;
}

struct ModelTexturesTest : ::testing::Test {
  explicit ModelTexturesTest(bool withDevice = true) : player(dir.Path()) {
    player->skinningLevel = 6;
    if (withDevice) player->device = &device;
  }

  // Rewrites the same model file and initialises the slot before loading, so calling it again for
  // a slot is a reload. The result refers to the slot's own record, not a copy; read it before the
  // slot is loaded again.
  const ModelRecord& Load(const testing::KqpModel& model, int slot = 0) {
    dir.Write("model.kqp", testing::WriteKqp(model));
    Model3_Init(*player->models, slot);
    EXPECT_TRUE(LoadModelFile(*player, slot, "model.kqp"));
    return *SlotRecord(*player->models, slot);
  }
  // Handles are kept in the player's modelTextures, apart from the sizes in the record, so tests
  // have to check both.
  DeviceHandle Handle(int slot, int index) { return player->modelTextures->slots[slot].textures[index]; }

  // Must stay above player: members are built in declaration order, and player's initialiser reads
  // this path.
  testing::TempDir dir;
  RecordingDevice device;  // outlives the player
  testing::TestApp player;
};

TEST_F(ModelTexturesTest, KqpTexturesLoadIntoTheSlotWithTheFilesOwnSizes) {
  dir.Write("skin.kqi", Kqi(100, 60));
  dir.Write("tex/cloth.png", Png(5, 3));
  // The backslash name has to find the file written with a forward slash. The name without a file
  // must not fail the model, as Load expects success.
  const ModelRecord& r = Load(TexturedQuad({"skin.kqi", "tex\\cloth.png", "missing.bmp"}), 4);

  struct Expected {
    int index;
    int width;
    int height;
    bool loaded;
  } expected[] = {{1, 100, 60, true}, {2, 5, 3, true}, {3, 0, 0, false}};
  for (const Expected& e : expected) {
    EXPECT_EQ(r.textures[e.index].width, e.width) << e.index;
    EXPECT_EQ(r.textures[e.index].height, e.height) << e.index;
    EXPECT_EQ(ModelTextureLoaded(*player, 4, e.index), e.loaded) << e.index;
    EXPECT_EQ(Handle(4, e.index) != 0, e.loaded) << e.index;
  }
  EXPECT_EQ(Handle(4, 0), 0u);

  const RecordingDevice::Texture* skin = device.FindTexture(Handle(4, 1));
  ASSERT_NE(skin, nullptr);
  // The device gets 100 x 60 rounded up to powers of two, while the record above keeps the file's
  // size.
  EXPECT_EQ(skin->width, 128);
  EXPECT_EQ(skin->height, 64);
  // KQI pixels are copied unchanged: black stays opaque, unlike the library's colour key.
  EXPECT_EQ(skin->levels[0][0], 0xFF000000u);
  // Texel 1 still comes from column 0, since 1 * 100 / 128 is 0; texel 2 is the first from column
  // 1, as 200 / 128 is 1.
  EXPECT_EQ(skin->levels[0][2], 0x80FF0000u);
  const RecordingDevice::Texture* cloth = device.FindTexture(Handle(4, 2));
  ASSERT_NE(cloth, nullptr);
  EXPECT_EQ(cloth->width, 8);
  EXPECT_EQ(cloth->height, 4);
  // The chain is 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
  EXPECT_EQ(cloth->levels.size(), 4u);
  EXPECT_EQ(device.LiveTextureCount(), 2);
}

TEST_F(ModelTexturesTest, ReloadingReplacesTheTextures) {
  dir.Write("skin.kqi", Kqi(16, 16));
  Load(TexturedQuad({"skin.kqi"}));
  DeviceHandle first = Handle(0, 1);
  Load(TexturedQuad({"skin.kqi"}));
  EXPECT_NE(Handle(0, 1), 0u);
  EXPECT_EQ(device.FindTexture(first), nullptr);
  EXPECT_EQ(device.LiveTextureCount(), 1);

  // Loading into a handle that holds a texture releases the old one first, also when the new
  // file cannot be read.
  LoadModelTexture(*player, 0, 1, "missing.png");
  EXPECT_EQ(Handle(0, 1), 0u);
  EXPECT_EQ(SlotRecord(*player->models, 0)->textures[1].width, 0);
  EXPECT_EQ(device.LiveTextureCount(), 0);
  EXPECT_EQ(device.UnknownHandleUses(), 0);
}

TEST_F(ModelTexturesTest, IndicesOutsideTheTableEmptySlotsAndEmptyNamesAreIgnored) {
  dir.Write("skin.kqi", Kqi(8, 8));
  Load(testing::MakeKqpQuad(), 2);
  // -1 and 128 lie just outside the valid range; 127, loaded further down, is the last index
  // accepted.
  for (int index : {-1, 128, 100000}) LoadModelTexture(*player, 2, index, "skin.kqi");
  LoadModelTexture(*player, 3, 1, "skin.kqi");   // empty slot
  LoadModelTexture(*player, 64, 1, "skin.kqi");  // outside the slot table
  LoadModelTexture(*player, 2, 5, "");
  // Counting the calls also catches a texture that was created and then released again.
  EXPECT_EQ(device.CallsOf(DeviceOp::CreateTexture).size(), 0u);
  EXPECT_FALSE(ModelTextureLoaded(*player, 2, 128));
  EXPECT_FALSE(ModelTextureLoaded(*player, 3, 1));

  LoadModelTexture(*player, 2, 127, "skin.kqi");
  EXPECT_TRUE(ModelTextureLoaded(*player, 2, 127));
  EXPECT_EQ(SlotRecord(*player->models, 2)->textures[127].width, 8);
}

TEST_F(ModelTexturesTest, RefusedAndDamagedTexturesLeaveTheEntryEmpty) {
  std::vector<uint8_t> truncated = Kqi(32, 32);
  // The 32 x 32 pixels alone need 4096 bytes, so this cut falls far inside the image.
  truncated.resize(100);
  dir.Write("short.kqi", truncated);
  dir.Write("fine.kqi", Kqi(4, 4));
  const ModelRecord& r = Load(TexturedQuad({"short.kqi", "fine.kqi"}));
  EXPECT_EQ(r.textures[1].width, 0);
  EXPECT_FALSE(ModelTextureLoaded(*player, 0, 1));
  EXPECT_TRUE(ModelTextureLoaded(*player, 0, 2));

  device.refuseTextures = true;
  // This reload of slot 0 also has to release the fine.kqi texture from the first load, or the
  // live count below would be 1.
  const ModelRecord& refused = Load(TexturedQuad({"short.kqi", "fine.kqi"}));
  EXPECT_EQ(refused.textures[2].width, 0);
  EXPECT_EQ(refused.textures[2].height, 0);
  EXPECT_FALSE(ModelTextureLoaded(*player, 0, 2));
  EXPECT_EQ(device.LiveTextureCount(), 0);
}

struct ModelTexturesWithoutDeviceTest : ModelTexturesTest {
  ModelTexturesWithoutDeviceTest() : ModelTexturesTest(false) {}
};

TEST_F(ModelTexturesWithoutDeviceTest, SizesAreKeptAndTheHandlesStayEmpty) {
  dir.Write("skin.kqi", Kqi(100, 60));
  const ModelRecord& r = Load(TexturedQuad({"skin.kqi", "missing.bmp"}));
  EXPECT_EQ(r.textures[1].width, 100);
  EXPECT_EQ(r.textures[1].height, 60);
  // With no device, loaded means that the file was read, although the handle is 0. A device that
  // refuses the texture gives the opposite answer and clears the size, so code that needs a
  // texture must check the handle.
  EXPECT_TRUE(ModelTextureLoaded(*player, 0, 1));
  EXPECT_EQ(Handle(0, 1), 0u);
  EXPECT_FALSE(ModelTextureLoaded(*player, 0, 2));
}

}  // namespace
}  // namespace kq
