// Loading KQA files into the 2D-animation slots: the three versions, the messages, image loading
// with its sizes and anchors, damaged and oversized files, and the slot operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim2d/kqa_slots.h"
#include "app/app_state.h"
#include "base/fixed_text.h"
#include "formats/kqa_reader.h"
#include "app/loading/kqa_loading.h"
#include "support/kqa_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace kq {
namespace {

using testing::KqaFileKey;
using testing::KqaFlipBook;
using testing::KqaTree;

// Checks KQA loading at two levels. Tests that call LoadKqa write files into a temporary directory
// and look at the slots, the images and the messages the shell collected. Tests that call ReadKqa
// hand it bytes directly and look only at the parsed animation and the status, so no image files
// or slots play a part. SampleTree supplies the same small part tree for both levels and for two
// versions of the format.
class KqaLoad : public ::testing::Test {
 protected:
  KqaLoad() : player(dir.Path()) {}
  AppState& App() { return *player; }
  const std::vector<std::string>& Messages() { return player.shell.messages; }
  // The slot must hold an animation, as the result is dereferenced at once. A reload puts another
  // object in the slot, so fetch it again after each load.
  KqaAnimation& Animation(int slot = 0) { return *KqaAnimationOf(*App().kqa, slot); }

  // Must stay declared before `player`: members are built in this order, and the constructor
  // passes the directory's path to `player`.
  testing::TempDir dir;
  testing::TestApp player;
};

TEST_F(KqaLoad, RefusalsGiveTheirMessages) {
  // The version is one that loads, so only the wrong tag can cause the refusal. The next two files
  // have the right tag and lie just outside the accepted range, one below 2003000 and one above
  // 2004050.
  dir.Write("wrong.KQA", testing::WriteKqaHeader(2004050, "KQP"));
  dir.Write("old.KQA", testing::WriteKqaHeader(2002999));
  dir.Write("new.KQA", testing::WriteKqaHeader(2004051));
  struct Case {
    const char* file;
    const char* message;
    bool slotReset;
  } cases[] = {
      {"", "ファイル名が指定されていません。", false},
      {"none.KQA", "none.KQA を開くことができませんでした。", false},
      {"wrong.KQA", "wrong.KQA は、ＫＱＡ形式ではありません。", false},
      {"old.KQA", "ＫＱＡ形式のバージョンが古いので\n読み込むことができません。\n\nold.KQA", true},
      {"new.KQA",
       "ＫＱＡ形式のバージョンが新しいので\n読み込むことができません。\n最新版へバージョンアップして下さい。"
       "\n\nnew.KQA",
       true},
  };
  // Each case has a slot of its own, so `slotReset` shows what this refusal did and not what an
  // earlier case left behind.
  int slot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    player.shell.messages.clear();
    EXPECT_FALSE(LoadKqa(App(), slot, c.file));
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ(c.message, Messages()[0]);
    EXPECT_EQ(c.slotReset, KqaSlotInUse(*App().kqa, slot));
    if (c.slotReset) {
      // A refused version leaves an empty, active animation that is not drawn.
      EXPECT_EQ(1, App().kqa->slots[slot].active);
      EXPECT_EQ(0, Animation(slot).playing);
      EXPECT_EQ(0, Animation(slot).imageCount);
    }
    ++slot;
  }
}

TEST_F(KqaLoad, FlipBookNumbersImagesFromOneAndCentresAnchors) {
  // The odd width shows the rounding: half of 101 is 50.
  dir.Write("a.bmp", testing::WriteSolidBmp(101, 60, 0xFF0000));
  KqaFlipBook book;
  book.images = {"a.bmp", "missing.bmp", "a.bmp"};
  book.frameCount = 90;
  book.keys = {{0, 0}, {10, 1}, {20, 3}, {30, 2}};
  dir.Write("Start.KQA", testing::WriteKqaFlipBook(book));

  ASSERT_TRUE(LoadKqa(App(), 0, "Start.KQA"));
  EXPECT_TRUE(Messages().empty());
  const KqaAnimation& a = Animation();
  EXPECT_EQ(2003000, a.version);
  EXPECT_EQ(1, a.playing);
  EXPECT_EQ("Start.KQA", FieldText(a.filePath));
  EXPECT_EQ(3, a.imageCount);
  EXPECT_EQ("missing.bmp", FieldText(a.imageNames[1]));
  // One part from the file, yet the count is 2: parts read from a file start at index 1.
  EXPECT_EQ(2, a.partCount);
  EXPECT_EQ(90, a.motions[0].frameCount);
  EXPECT_EQ("モーション名", FieldText(a.motions[0].name));
  const std::vector<KqaKey>& keys = a.parts[1].keyLists[0].keys;
  ASSERT_EQ(4u, keys.size());
  // The keys above name images 0, 1, 3 and 2, counted from one. Each drops by one, and 0 stays 0
  // instead of turning negative.
  const int expectedImages[] = {0, 0, 2, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(expectedImages[i], keys[i].image) << i;
    EXPECT_EQ(1, keys[i].visible);
    EXPECT_EQ(255, keys[i].a);
  }
  EXPECT_EQ(20, keys[2].frame);
  // Half the image size; an image that fails counts as 32 x 32.
  const KqaSlot& s = App().kqa->slots[0];
  EXPECT_EQ(101, s.images[0].width);
  EXPECT_EQ(50, a.anchorX[0]);
  EXPECT_EQ(30, a.anchorY[0]);
  EXPECT_EQ(32, s.images[1].width);
  EXPECT_EQ(32, s.images[1].height);
  EXPECT_EQ(16, a.anchorX[1]);
}

KqaTree SampleTree(int32_t version) {
  KqaTree tree;
  tree.version = version;
  // The first name has ten characters and the second five; the cut offset in
  // ShortFileKeepsDefaultsForWhatItLacks depends on these lengths.
  tree.images = {{"abcdefghij", 3, 4}, {"b.bmp", 5, 6}};
  // The middle motion is unused, but the parts still carry an entry in their key lists for it.
  tree.motions = {{1, "walk", 30}, {0, "", 0}, {1, "run", 45}};
  KqaFileKey k0;
  KqaFileKey k1;
  k1.frame = 15;
  k1.x = 10.0f;
  k1.image = 1;
  testing::KqaFilePart p1{1, "body", 0, {{k0, k1}, {}, {k0}}};
  // Not enabled and without any key lists, so the reader has to fill in its keys by itself.
  testing::KqaFilePart p2{0, "", 0, {}};
  testing::KqaFilePart p3{1, "arm", 1, {{k1}, {}, {k0, k1, k0}}};
  tree.parts = {p1, p2, p3};
  return tree;
}

TEST_F(KqaLoad, PartTreesReadAlikeExceptNamesAndAnchors) {
  for (int32_t version : {2004000, 2004050}) {
    SCOPED_TRACE(version);
    KqaReadResult read = ReadKqa(testing::WriteKqaTree(SampleTree(version)), "t.KQA");
    ASSERT_EQ(KqaReadStatus::Read, read.status);
    ASSERT_TRUE(read.complete);
    EXPECT_TRUE(read.messages.empty());
    const KqaAnimation& a = *read.animation;
    EXPECT_EQ(version, a.version);
    EXPECT_EQ(2, a.imageCount);
    EXPECT_EQ("abcdefghij", FieldText(a.imageNames[0]));
    // Only the first value of each anchor block counts.
    EXPECT_EQ(3, a.anchorX[0]);
    EXPECT_EQ(4, a.anchorY[0]);
    EXPECT_EQ(6, a.anchorY[1]);
    EXPECT_EQ(3, a.motionCount);
    EXPECT_EQ(0, a.motions[1].used);
    EXPECT_EQ(45, a.motions[2].frameCount);
    EXPECT_EQ("run", FieldText(a.motions[2].name));
    // Three parts in the file plus index 0.
    EXPECT_EQ(4, a.partCount);
    EXPECT_EQ(2u, a.parts[1].keyLists[0].keys.size());
    EXPECT_EQ(0u, a.parts[1].keyLists[1].keys.size());
    EXPECT_FLOAT_EQ(10.0f, a.parts[1].keyLists[0].keys[1].x);
    // A part that is not enabled keeps one default key per motion.
    EXPECT_EQ(1u, a.parts[2].keyLists[0].keys.size());
    EXPECT_EQ(1u, a.parts[2].keyLists[2].keys.size());
    EXPECT_EQ(1, a.partParents[3]);
    EXPECT_EQ(3u, a.parts[3].keyLists[2].keys.size());
    // Only 2004050 gives the part names; with 2004000 they stay empty.
    EXPECT_EQ(version == 2004050 ? "arm" : "", FieldText(a.partNames[3]));
  }
}

TEST_F(KqaLoad, Version2004050KeepsFileAnchorsAnd2004000UsesHalfSize) {
  dir.Write("abcdefghij", testing::WriteSolidBmp(20, 10, 0x00FF00));
  for (int32_t version : {2004000, 2004050}) {
    SCOPED_TRACE(version);
    dir.Write("t.KQA", testing::WriteKqaTree(SampleTree(version)));
    ASSERT_TRUE(LoadKqa(App(), 1, "t.KQA"));
    const KqaAnimation& a = Animation(1);
    // The image is 20 x 10, so half its size is 10 and 5, while the file states 3 and 4. The
    // values differ, so the test can tell which source won.
    EXPECT_EQ(version == 2004000 ? 10 : 3, a.anchorX[0]);
    EXPECT_EQ(version == 2004000 ? 5 : 4, a.anchorY[0]);
    EXPECT_EQ(version == 2004000 ? 16 : 5, a.anchorX[1]);  // b.bmp is missing: 32 x 32
  }
}

TEST_F(KqaLoad, UnreadVersionInRangeLoadsEmptyAnimation) {
  // Between the accepted limits, but none of the versions the other tests load data from. The load
  // succeeds and leaves the defaults: no images, two parts and a single key.
  dir.Write("mid.KQA", testing::WriteKqaHeader(2004010));
  ASSERT_TRUE(LoadKqa(App(), 2, "mid.KQA"));
  EXPECT_TRUE(Messages().empty());
  const KqaAnimation& a = Animation(2);
  EXPECT_EQ(1, a.playing);
  EXPECT_EQ(0, a.imageCount);
  EXPECT_EQ(2, a.partCount);
  EXPECT_EQ(1u, a.parts[1].keyLists[0].keys.size());
}

TEST_F(KqaLoad, ShortFileKeepsDefaultsForWhatItLacks) {
  std::vector<uint8_t> bytes = testing::WriteKqaTree(SampleTree(2004050));
  const std::vector<uint8_t> full = bytes;
  // Every cut point must load without harm; cut within the motions, the part count stays 2.
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    KqaReadResult read = ReadKqa(std::span<const uint8_t>(full.data(), cut), "t.KQA");
    ASSERT_NE(nullptr, read.animation);
    EXPECT_LE(read.animation->imageCount, 2);
    EXPECT_LE(read.animation->partCount, 4);
  }
  // The images end at 7 + 4 + 94 + 49 = 154. Each anchor block takes four bytes per character of
  // the image's name: 40 for the ten-character name, 20 for "b.bmp".
  const size_t imagesEnd = 7 + 4 + (4 + 10 + 40 + 40) + (4 + 5 + 20 + 20);
  // Six bytes into the motions there is too little for a whole motion. The images already read are
  // kept, while the part count of 2 and the 60 frames are defaults; the full file would give 4 and
  // 30.
  KqaReadResult read = ReadKqa(std::span<const uint8_t>(full.data(), imagesEnd + 6), "t.KQA");
  EXPECT_EQ(KqaReadStatus::Read, read.status);
  EXPECT_FALSE(read.complete);
  const KqaAnimation& a = *read.animation;
  EXPECT_EQ(2, a.imageCount);
  EXPECT_EQ(2, a.partCount);
  EXPECT_EQ(60, a.motions[0].frameCount);
}

TEST_F(KqaLoad, OversizedCountsAreDroppedBeyondTheCapacities) {
  KqaTree tree;
  tree.version = 2004050;
  for (int i = 0; i < 40; ++i) tree.images.push_back({"img" + std::to_string(i), i, i});
  // Longer than the name field, which keeps 255 characters.
  tree.images[1].name = std::string(300, 'n');
  for (int m = 0; m < 105; ++m) tree.motions.push_back({1, "m", 10 + m});
  std::vector<KqaFileKey> many(20);
  for (int k = 0; k < 20; ++k) many[k].frame = k;
  for (int p = 0; p < 10; ++p) {
    testing::KqaFilePart part{1, "p", 0, {}};
    // Keys are written for all 105 motions, including those beyond the capacity. The reader has to
    // consume the surplus to find the next part, and `complete` below shows that it did.
    part.keys.assign(tree.motions.size(), many);
    tree.parts.push_back(part);
  }
  KqaReadResult read = ReadKqa(testing::WriteKqaTree(tree), "t.KQA");
  ASSERT_TRUE(read.complete);
  const KqaAnimation& a = *read.animation;
  EXPECT_EQ(MAX_KQA_IMAGES, a.imageCount);
  EXPECT_EQ(255u, FieldText(a.imageNames[1]).size());
  EXPECT_EQ(31, a.anchorX[31]);
  EXPECT_EQ(MAX_KQA_MOTIONS, a.motionCount);
  EXPECT_EQ(MAX_KQA_PARTS, a.partCount);
  // Key lists grow to hold every key of the file.
  EXPECT_EQ(20u, a.parts[7].keyLists[99].keys.size());
  EXPECT_EQ(19, a.parts[7].keyLists[99].keys[19].frame);
}

TEST_F(KqaLoad, HugeCountsInATinyFileReadNothingMuch) {
  std::vector<uint8_t> bytes = testing::WriteKqaHeader(2004050);
  // No images, then a motion count of 2147483647 with no data behind it. The reader must notice
  // the end of the data and return an incomplete result.
  for (int32_t v : {0, 0x7FFFFFFF})
    bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
  KqaReadResult read = ReadKqa(bytes, "t.KQA");
  EXPECT_FALSE(read.complete);
  EXPECT_EQ(0, read.animation->imageCount);
}

TEST_F(KqaLoad, ReloadReplacesAndHideAllStopsDrawing) {
  dir.Write("mid.KQA", testing::WriteKqaHeader(2004010));
  ASSERT_TRUE(LoadKqa(App(), 0, "mid.KQA"));
  KqaAnimation* first = KqaAnimationOf(*App().kqa, 0);
  EXPECT_TRUE(SetKqaPosition(*App().kqa, 0, 320.0f, 240.0f));
  EXPECT_FLOAT_EQ(320.0f, first->kqaPositionX);
  ASSERT_TRUE(LoadKqa(App(), 0, "mid.KQA"));
  // The old pointer is only compared here, not followed, because the reload has replaced the
  // animation.
  EXPECT_NE(first, KqaAnimationOf(*App().kqa, 0));
  // The position set before the reload is gone, so a caller has to set it again after loading.
  EXPECT_FLOAT_EQ(0.0f, Animation().kqaPositionX);
  ASSERT_TRUE(LoadKqa(App(), 5, "mid.KQA"));
  HideAllKqa(*App().kqa);
  EXPECT_EQ(0, Animation(0).playing);
  EXPECT_EQ(0, Animation(5).playing);
  // Hiding stops the drawing but leaves the slot active.
  EXPECT_EQ(1, App().kqa->slots[5].active);
  // Slot 3 was never loaded, so there is no animation to move.
  EXPECT_FALSE(SetKqaPosition(*App().kqa, 3, 1.0f, 1.0f));
  // The same file loads into slots 0 and 5, so the refusal comes from the slot number.
  EXPECT_FALSE(LoadKqa(App(), 8, "mid.KQA"));
}

}  // namespace
}  // namespace kq
