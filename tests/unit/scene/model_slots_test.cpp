// The model slots: initialisation and freeing, the load-by-extension operation and its messages,
// the setters, the draw-mode rules, motion selection and the bone pivot.
#include "scene/model_slots.h"

#include <gtest/gtest.h>

#include <string>

#include "app/app_state.h"
#include "base/cp932.h"
#include "base/fixed_text.h"
#include "app/loading/model_loading.h"
#include "render/model_device_buffers.h"
#include "render/model_textures.h"
#include "support/kqp_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "testing/recording_device.h"

namespace kq {
namespace {

// Drives the model slots through a test player whose files live in a temporary directory. A slot
// has to be initialised before a file can be loaded into it or a setter can succeed; the tests
// follow that order and also break it on purpose. Model3_Init hands its messages back to the
// caller, whereas LoadModelFile shows them through the player's shell, where Messages() finds
// them. Record gives null for an empty slot, so it doubles as the check for occupancy.
struct SlotsTest : ::testing::Test {
  SlotsTest() : player(dir.Path()) { player->skinningLevel = 6; }

  const std::vector<std::string>& Messages() { return player.shell.messages; }
  ModelRecord* Record(int slot) { return SlotRecord(*player->models, slot); }
  void WriteKqp(const std::string& name, const testing::KqpModel& model) {
    dir.Write(name, testing::WriteKqp(model));
  }

  testing::TempDir dir;
  testing::TestApp player;
};

TEST_F(SlotsTest, InitMakesAPlainRecordWithEmptyResources) {
  Model3_Init(*player->models, 5);
  ModelRecord* record = Record(5);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->slotIndex, 5);
  EXPECT_EQ(record->boneCount, 2);
  EXPECT_TRUE(record->positions.empty());
  const SlotResources* resources = SlotResourcesOf(*player->models, 5);
  ASSERT_NE(resources, nullptr);
  const ModelDeviceBuffers& buffers = player->modelBuffers->slots[5];
  // Handle 0 means no device object, so a fresh slot must hold it in every group entry.
  for (int i = 0; i < MAX_GROUPS; ++i) {
    EXPECT_EQ(buffers.vertexBuffers[i], 0u);
    EXPECT_EQ(buffers.indexBuffers[i], 0u);
    EXPECT_EQ(buffers.bufferCounts[i], 0);
    EXPECT_EQ(player->modelTextures->slots[5].textures[i], 0u);
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SlotsTest, InitOutsideTheTableShowsTheNumberAndChangesNothing) {
  Model3_Init(*player->models, 63);
  // Marks the neighbouring slot, so that a refused number clamped to 63 would show up as a lost
  // position.
  Record(63)->position = {1, 2, 3};
  // The type needs its namespace here because the fixture's Messages() member hides the plain
  // name.
  kq::Messages above = Model3_Init(*player->models, 64);
  kq::Messages below = Model3_Init(*player->models, -1);
  ASSERT_EQ(above.size(), 1u);
  EXPECT_EQ(above[0].text, "Model3_Init(64) 最大数を超えました。");
  EXPECT_EQ(above[0].kind, MessageKind::Plain);
  ASSERT_EQ(below.size(), 1u);
  EXPECT_EQ(below[0].text, "Model3_Init(-1) 最大数を超えました。");
  EXPECT_TRUE(Messages().empty()) << "the caller shows them";
  EXPECT_TRUE(Model3_Init(*player->models, 62).empty());
  ASSERT_NE(Record(63), nullptr);
  EXPECT_EQ(Record(63)->position.y, 2.0f);
  // The loop stops before 62, since 62 and 63 are both occupied by now.
  for (int slot = 0; slot < 62; ++slot) EXPECT_EQ(Record(slot), nullptr);
}

TEST_F(SlotsTest, FullCapacityFlagAppliesToExactlyOneRecord) {
  // The first initialisation uses the flag up: slot 0 gets the full tables, and slot 1 is a plain
  // record again without any call to clear it.
  SetFullCapacityFlag(*player->models);
  Model3_Init(*player->models, 0);
  Model3_Init(*player->models, 1);
  EXPECT_EQ(Record(0)->faces.size(), size_t{MAX_FACES});
  EXPECT_EQ(Record(0)->groupCount, 1);
  EXPECT_TRUE(Record(1)->faces.empty());
  EXPECT_EQ(Record(1)->groupCount, 0);
}

TEST_F(SlotsTest, ReinitReplacesTheRecordAndFreeingEmptiesSlots) {
  Model3_Init(*player->models, 2);
  Record(2)->position = {4, 4, 4};
  Model3_Init(*player->models, 2);
  // The position returns to its default, which shows that the second call builds a new record and
  // does not reuse the old one.
  EXPECT_EQ(Record(2)->position.x, 0.0f);
  Model3_Init(*player->models, 3);
  FreeModelSlot(*player->models, 2);
  EXPECT_EQ(Record(2), nullptr);
  EXPECT_EQ(SlotResourcesOf(*player->models, 2), nullptr);
  EXPECT_NE(Record(3), nullptr);
  Model3_Init(*player->models, 0);
  FreeAllModelSlots(*player->models);
  for (int slot = 0; slot < MAX_MODEL_SLOTS; ++slot) EXPECT_EQ(Record(slot), nullptr);
  FreeModelSlot(*player->models, 99);  // outside the table: nothing to do
}

TEST_F(SlotsTest, FreeingAndReinitReleaseTheSlotsDeviceObjects) {
  RecordingDevice device;
  player->device = &device;
  Model3_Init(*player->models, 1);
  ModelDeviceBuffers& buffers = player->modelBuffers->slots[1];
  buffers.vertexBuffers[0] = device.CreateVertexBuffer(36, 0x152);
  // Entries 0 and 127 are filled with empty ones between, so a release that stopped at the first
  // zero handle would leave a buffer alive.
  buffers.vertexBuffers[127] = device.CreateVertexBuffer(72, 0x152);
  buffers.indexBuffers[5] = device.CreateIndexBuffer(6);
  const uint32_t white = 0xFFFFFFFFu;
  TexturePixels pixels;
  pixels.width = 1;
  pixels.height = 1;
  pixels.argb = &white;
  player->modelTextures->slots[1].textures[1] = device.CreateTexture(&pixels, 1);
  ASSERT_EQ(device.LiveBufferCount(), 3);
  ASSERT_EQ(device.LiveTextureCount(), 1);
  Model3_Init(*player->models, 1);  // a re-initialised slot starts from nothing
  EXPECT_EQ(device.LiveBufferCount(), 0);
  EXPECT_EQ(device.LiveTextureCount(), 0);

  // The second round covers the other way out, freeing all slots, with a texture at an index not
  // used before.
  player->modelTextures->slots[1].textures[9] = device.CreateTexture(&pixels, 1);
  FreeAllModelSlots(*player->models);
  EXPECT_EQ(device.LiveTextureCount(), 0);
  EXPECT_EQ(device.UnknownHandleUses(), 0);
  // The device is a local and is destroyed before the fixture's player, which must not be left
  // pointing at it.
  player->device = nullptr;
}

TEST_F(SlotsTest, SettersStoreTheirValuesAndRefuseAnEmptySlot) {
  EXPECT_FALSE(SetModelPosition(*player->models, 4, 1, 2, 3));
  EXPECT_FALSE(SetModelRotation(*player->models, 4, 1, 2, 3));
  EXPECT_FALSE(SetModelScale(*player->models, 4, 1, 2, 3));
  EXPECT_FALSE(SetModelLighting(*player->models, 4, 0));
  EXPECT_FALSE(SetModelDrawMode(*player->models, player->skinningLevel, 4, 1));
  EXPECT_FALSE(SelectModelMotion(*player->models, 4, 0));
  // Slot 70 lies outside the table and gets the same plain false as the empty slot 4, with no
  // message in either case.
  EXPECT_FALSE(SetModelPosition(*player->models, 70, 1, 2, 3));
  Model3_Init(*player->models, 4);
  EXPECT_TRUE(SetModelPosition(*player->models, 4, 1, 2, 3));
  EXPECT_TRUE(SetModelRotation(*player->models, 4, 10, 20, 30));
  EXPECT_TRUE(SetModelScale(*player->models, 4, 2, 3, 4));
  // Zero is the telling value here, because a new record starts with lighting on.
  EXPECT_TRUE(SetModelLighting(*player->models, 4, 0));
  const ModelRecord& r = *Record(4);
  EXPECT_EQ(r.position.z, 3.0f);
  EXPECT_EQ(r.rotation.x, 10.0f);
  EXPECT_EQ(r.rotation.y, 20.0f);
  EXPECT_EQ(r.rotation.z, 30.0f);
  EXPECT_EQ(r.scale.y, 3.0f);
  EXPECT_EQ(r.lightingEnabled, 0);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SlotsTest, DrawModeFollowsCapabilityLevelAndFaceCount) {
  struct Case {
    int level;
    int faces;
    int requested;
    int result;
  };
  // Each row is level, faces, requested mode, stored mode. At level 6, mode 2 turns into 3 from
  // 3200 faces upwards, so 3199 keeps 2; modes 1 and 3 stay as asked even at 5000. At level 0,
  // requests 1, 2 and 3 all end as 0.
  const Case cases[] = {
      {6, 3199, 2, 2}, {6, 3200, 2, 3}, {6, 5000, 1, 1}, {6, 5000, 3, 3},
      {6, 0, 0, 0},    {0, 10, 2, 0},   {0, 10, 3, 0},   {0, 10, 1, 0},
  };
  Model3_Init(*player->models, 0);
  ModelRecord& r = *Record(0);
  for (const Case& c : cases) {
    player->skinningLevel = c.level;
    // Only the count is set and no faces are added, so the rule has to work from faceCount alone.
    r.faceCount = c.faces;
    // Cleared for each row to show that this very call raises it. From the sixth row on the stored
    // mode is already 0, yet the flag still goes up: it records a successful call, not a different
    // mode.
    r.drawModeChanged = 0;
    EXPECT_TRUE(SetModelDrawMode(*player->models, player->skinningLevel, 0, c.requested));
    EXPECT_EQ(r.drawMode, c.result) << "level " << c.level << " faces " << c.faces << " mode " << c.requested;
    EXPECT_EQ(r.drawModeChanged, 1);
  }
}

TEST_F(SlotsTest, SelectMotionRules) {
  Model3_Init(*player->models, 0);
  ModelRecord& r = *Record(0);
  r.motionCount = 3;
  r.currentFrame = 17;
  // The current motion again: refused, but the model becomes animated and keeps its frame.
  EXPECT_FALSE(SelectModelMotion(*player->models, 0, 0));
  EXPECT_EQ(r.animated, 1);
  EXPECT_EQ(r.currentFrame, 17);
  // Cleared again so that the refusals below can be told from the one above: a motion out of
  // range, here 3 or -1 with valid numbers 0 to 2, must not animate the model.
  r.animated = 0;
  EXPECT_FALSE(SelectModelMotion(*player->models, 0, 3));
  EXPECT_FALSE(SelectModelMotion(*player->models, 0, -1));
  EXPECT_EQ(r.animated, 0);
  EXPECT_EQ(r.currentMotion, 0);
  EXPECT_TRUE(SelectModelMotion(*player->models, 0, 2));
  EXPECT_EQ(r.currentMotion, 2);
  // A real change of motion starts at frame 0, dropping the 17 set earlier.
  EXPECT_EQ(r.currentFrame, 0);
  EXPECT_EQ(r.animated, 1);
}

TEST_F(SlotsTest, LoadMessagesTable) {
  WriteKqp("model.kqp", testing::MakeKqpQuad());
  // Empty name: message, result false, slot unchanged.
  Model3_Init(*player->models, 1);
  Record(1)->position = {5, 5, 5};
  // An empty name is refused before the slot is touched, so the marked position survives, unlike
  // the missing file further down.
  EXPECT_FALSE(LoadModelFile(*player, 1, ""));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "ファイル名が指定されていません。");
  ASSERT_NE(Record(1), nullptr);
  EXPECT_EQ(Record(1)->position.x, 5.0f);
  // An existing file into a slot without a record.
  EXPECT_FALSE(LoadModelFile(*player, 2, "model.kqp"));
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[1], "Model3 初期化されていません。");
  EXPECT_EQ(Record(2), nullptr);
  // A missing file into a filled slot empties it; the name is shown as UTF-8.
  std::string missing = Utf8ToCp932("無い.kqp");
  EXPECT_FALSE(LoadModelFile(*player, 1, missing));
  ASSERT_EQ(Messages().size(), 3u);
  EXPECT_EQ(Messages()[2], "無い.kqp を開くことができませんでした。");
  // After a failed open the slot has neither record nor resources, so a caller must initialise it
  // again before the next load.
  EXPECT_EQ(Record(1), nullptr);
  EXPECT_EQ(SlotResourcesOf(*player->models, 1), nullptr);
  // A missing file into an empty slot: the same message, nothing to free.
  EXPECT_FALSE(LoadModelFile(*player, 7, "gone.x"));
  EXPECT_EQ(Messages().back(), "gone.x を開くことができませんでした。");
}

TEST_F(SlotsTest, ExtensionPicksTheLoaderIgnoringCase) {
  testing::KqpModel quad = testing::MakeKqpQuad();
  for (const char* name : {"UPPER.KQP", "Mixed.KqP", "a.mqo.kqp", "a.b.mqo", "noext", "model.x", "m.lwo",
                           "m.DXF", "m.rok", "m.mx", "m.kqpx"}) {
    // Every file gets the same KQP bytes, so any difference between the cases comes from the name
    // alone.
    WriteKqp(name, quad);
  }
  enum Route { KQP, OTHER_LOADER, NO_LOADER };
  struct Case {
    const char* name;
    Route route;
  };
  const Case cases[] = {{"UPPER.KQP", KQP},        {"Mixed.KqP", KQP},        {"a.mqo.kqp", KQP},
                        {"a.b.mqo", OTHER_LOADER}, {"model.x", OTHER_LOADER}, {"m.lwo", OTHER_LOADER},
                        {"m.DXF", OTHER_LOADER},   {"m.rok", OTHER_LOADER},   {"m.mx", OTHER_LOADER},
                        {"noext", NO_LOADER},      {"m.kqpx", NO_LOADER}};
  for (const Case& c : cases) {
    // A new record for each case keeps the four vertices of an earlier KQP load from passing as
    // the result of this one.
    Model3_Init(*player->models, 3);
    size_t messagesBefore = Messages().size();
    // True comes back for every name here, even when no loader matches, so the result alone does
    // not prove that a model was read.
    EXPECT_TRUE(LoadModelFile(*player, 3, c.name)) << c.name;
    ModelRecord* r = Record(3);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r->slotIndex, 3) << c.name;
    // Only the KQP reader makes a model of KQP bytes.
    EXPECT_EQ(r->vertexCount, c.route == KQP ? 4 : 0) << c.name;
    if (c.route == KQP) {
      EXPECT_EQ(Cp932ToUtf8(FieldText(r->fileName)), c.name);
    }
    if (c.route == NO_LOADER) {
      // The fresh record of the caller's Model3_Init stays.
      EXPECT_EQ(Cp932ToUtf8(FieldText(r->fileName)), "新規.KQP") << c.name;
      EXPECT_TRUE(r->faces.empty()) << c.name;
    }
    // The other loaders are handed bytes that are not in their format, so their messages are left
    // out of the check.
    if (c.route != OTHER_LOADER) {
      EXPECT_EQ(Messages().size(), messagesBefore) << c.name;
    }
  }
}

TEST_F(SlotsTest, FileExtensionIsTheTextAfterTheLastDot) {
  EXPECT_EQ(FileExtension("a.b.mqo"), "mqo");
  EXPECT_EQ(FileExtension("noext"), "");
  EXPECT_EQ(FileExtension("trailing."), "");
  // The last dot is sought in the whole text, folders included, so a dot in a folder name counts
  // when the file name has none.
  EXPECT_EQ(FileExtension("dir.v2\\file"), "v2\\file");
}

TEST_F(SlotsTest, LoadBindsAutoBindVerticesAndRestoresThePivots) {
  testing::KqpModel model = testing::MakeKqpQuad();
  // All four vertices start on bone 0 with automatic binding, so a later bone 1 or 2 on the first
  // three must come from the load. Vertex 3 opts out and names its own bone.
  model.skin.assign(4, testing::KqpSkin{0, 0, 1.0f, 1});
  model.skin[3].autoBind = 0;
  model.skin[3].bone1 = 1;
  model.motions = {testing::KqpMotion{1, "walk", 30}};
  testing::KqpBone root;
  testing::KqpBone arm;
  arm.restPosition = {0, 1, 0};  // nearest to the top corners
  testing::KqpBone hand;
  hand.parent = 1;
  hand.restPosition = {1, 0, 0};  // pivot (1, 1, 0), with the arm's centre at (0.5, 1, 0)
  testing::KqpBone foot;
  foot.restPosition = {1, -1, 0};
  model.bones = {root, arm, hand, foot};
  WriteKqp("rig.kqp", model);

  Model3_Init(*player->models, 9);
  ASSERT_TRUE(LoadModelFile(*player, 9, "rig.kqp"));
  const ModelRecord& r = *Record(9);
  ASSERT_EQ(r.boneCount, 4);
  // Rest offsets add up along the parents: the arm's (0, 1, 0) plus the hand's (1, 0, 0) gives (1,
  // 1, 0).
  Vec3 pivot = BonePivot(*player->models, 9, 2);
  EXPECT_FLOAT_EQ(pivot.x, 1.0f);
  EXPECT_FLOAT_EQ(pivot.y, 1.0f);
  EXPECT_FLOAT_EQ(BonePivot(*player->models, 9, 3).y, -1.0f);
  // A bone number past the skeleton, or a slot without a model, gives x = 0 rather than a failure.
  EXPECT_EQ(BonePivot(*player->models, 9, 200).x, 0.0f);
  EXPECT_EQ(BonePivot(*player->models, 40, 1).x, 0.0f);
  // (0,0,0): arm centre 1.5, hand 2, foot 2 -> arm. (0,1,0): arm 0.5. (1,1,0): arm 0.5, hand 0 -> hand.
  EXPECT_EQ(r.skin[0].bone1, 1);
  EXPECT_EQ(r.skin[1].bone1, 1);
  EXPECT_EQ(r.skin[2].bone1, 2);
  EXPECT_EQ(r.skin[2].weight, 1.0f);
  // Stored binding kept.
  EXPECT_EQ(r.skin[3].bone1, 1);
  EXPECT_EQ(r.slotIndex, 9);
}

}  // namespace
}  // namespace kq
