// A model slot table on its own: the release hook sees every freed slot's resources just before they
// go, in slot order, and the slot-range message comes back to the caller.
#include <gtest/gtest.h>

#include <vector>

#include "scene/model_slots.h"

namespace kq {
namespace {

// What one hook call saw. The resources pointer is kept for its address only and must not be
// followed later, because the object is about to go when the hook runs.
struct Released {
  int slot;
  const SlotResources* resources;
  bool recordStillThere;
};

struct Recorder {
  ModelSlotTable* table = nullptr;
  std::vector<Released> calls;
};

void Record(void* context, int slot, SlotResources& resources) {
  Recorder& recorder = *static_cast<Recorder*>(context);
  // SlotRecord is asked during the call, since the same question after the free gets nullptr and
  // could not show the order of the two.
  recorder.calls.push_back({slot, &resources, SlotRecord(*recorder.table, slot) != nullptr});
}

struct SlotReleaseHookTest : ::testing::Test {
  SlotReleaseHookTest() {
    recorder.table = &table;
    table.releaseHook = SlotReleaseHook{Record, &recorder};
  }
  ModelSlotTable table;
  Recorder recorder;
};

TEST_F(SlotReleaseHookTest, FreeingHandsEachOccupiedSlotsResourcesOverWhileTheSlotStillHoldsThem) {
  // Filled out of numeric order, so calls arriving as 3, 40, 63 show a walk by slot number and not
  // by time of filling.
  for (int slot : {40, 3, 63}) ASSERT_TRUE(Model3_Init(table, slot).empty());
  std::vector<const SlotResources*> before = {SlotResourcesOf(table, 3), SlotResourcesOf(table, 40),
                                              SlotResourcesOf(table, 63)};
  FreeModelSlot(table, 5);   // empty: nothing to release
  FreeModelSlot(table, 64);  // outside the table
  EXPECT_TRUE(recorder.calls.empty());

  FreeAllModelSlots(table);
  // An ASSERT, because the loop below indexes three calls.
  ASSERT_EQ(recorder.calls.size(), 3u);
  int slots[] = {3, 40, 63};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(recorder.calls[i].slot, slots[i]);
    EXPECT_EQ(recorder.calls[i].resources, before[i]);
    EXPECT_TRUE(recorder.calls[i].recordStillThere);
  }
  for (int slot : slots) EXPECT_EQ(SlotRecord(table, slot), nullptr);
}

TEST_F(SlotReleaseHookTest, ReinitialisingAndInstallingReleaseTheOldResourcesFirst) {
  Model3_Init(table, 7);
  const SlotResources* first = SlotResourcesOf(table, 7);
  Model3_Init(table, 7);
  // One call, not two: the first Model3_Init met an empty slot and had nothing to release.
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].resources, first);
  const SlotResources* second = SlotResourcesOf(table, 7);

  EXPECT_TRUE(InstallModelRecord(table, 7, CreateModelRecord(RecordMode::Plain)).empty());
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[1].resources, second);
  // A null record (memory ran out) still frees the slot, which stays empty.
  InstallModelRecord(table, 7, nullptr);
  // The third call is for the resources that came with the Plain record installed above.
  EXPECT_EQ(recorder.calls.size(), 3u);
  EXPECT_EQ(SlotRecord(table, 7), nullptr);
}

TEST_F(SlotReleaseHookTest, NumbersOutsideTheTableReleaseNothingAndReturnTheMessage) {
  // Slot 0 is occupied so that -1 wrongly clamped to 0 would show up as a release and not pass
  // unnoticed.
  Model3_Init(table, 0);
  struct Case {
    int slot;
    const char* text;
  } cases[] = {{64, "Model3_Init(64) 最大数を超えました。"},
               {-1, "Model3_Init(-1) 最大数を超えました。"},
               {INT32_MIN, "Model3_Init(-2147483648) 最大数を超えました。"}};
  for (const Case& c : cases) {
    // Both calls run while the list is built, before the body. A failed install reports under the
    // Model3_Init name too, so one expected text serves both.
    for (const Messages& messages :
         {Model3_Init(table, c.slot),
          InstallModelRecord(table, c.slot, CreateModelRecord(RecordMode::Plain))}) {
      ASSERT_EQ(messages.size(), 1u) << c.slot;
      EXPECT_EQ(messages[0].text, c.text);
      EXPECT_EQ(messages[0].kind, MessageKind::Plain);
    }
  }
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_NE(SlotRecord(table, 0), nullptr);
}

TEST(SlotReleaseHook, ATableWithoutAHookFreesAllTheSame) {
  ModelSlotTable table;
  Model3_Init(table, 1);
  // This takes the release path inside initialisation, and FreeAllModelSlots takes the other one,
  // both with the hook unset.
  Model3_Init(table, 1);
  FreeAllModelSlots(table);
  EXPECT_EQ(SlotRecord(table, 1), nullptr);
  EXPECT_EQ(SlotResourcesOf(table, 1), nullptr);
}

}  // namespace
}  // namespace kq
