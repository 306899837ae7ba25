// Reading KQB files, alone and into the KQB slots: the messages, the two read versions, the record
// built, and damaged or oversized files.
#include "formats/kqb_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/kqb_animation.h"
#include "app/app_state.h"
#include "base/fixed_text.h"
#include "app/loading/kqb_loading.h"
#include "support/kqb_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace kq {
namespace {

using testing::KqbFile;
using testing::KqbFileKey;

// Writes KQB files with the test writer, reads them back through the slot loader or the reader
// alone, and checks status, messages and the record built. One sample description serves the
// tests, which change its tag, version or sizes, or cut its bytes, to reach a single case. Loader
// tests go through a temporary folder and an app whose messages pile up until cleared. The
// byte-level tests need no files and also look at what a partly read model holds.
KqbFile SampleFile() {
  KqbFile f;
  f.points = {{1, 2}, {3, 4}, {5, 6}};
  f.colors = {{10, 20, 30, 40}};
  f.uvs = {{0.25f, 0.5f}};
  // One skin entry for each of the three points; the loaded record keeps them in the same order.
  f.skin = {{1, 2, 0.5f}, {2, 0, 1.0f}, {0, 0, 0.0f}};
  // The corners name points 0, 1 and 2 and use index 0 otherwise, because the colour and UV tables
  // have one entry each.
  f.faces = {{1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0}};
  f.textures = {{0, ""}, {1, "tex.bmp"}};
  f.groups = {{"g", 1, {1, 2, 3, 4}, 3}};
  f.vertexColors = 1;
  f.motions = {{1, "a", 30}, {1, "b", 40}};
  KqbFileKey k;
  k.frame = 5;
  k.rotation = 45.0f;
  // Each bone has one key list per motion, two here. The key counts differ between the lists (2
  // and 1 for b1, 1 and 3 for b2) so that swapped bones or motions show. The huge key count test
  // relies on b2 being last with exactly 1 and 3 keys.
  f.bones = {{"root", 0, 0, 0, 0, 1, 1, {{}, {}}},
             {"b1", 0, 10, 20, 30, 2, 3, {{k, k}, {k}}},
             {"b2", 1, 1, 1, 0, 1, 1, {{k}, {k, k, k}}}};
  return f;
}

class KqbRead : public ::testing::Test {
 protected:
  KqbRead() : player(dir.Path()) {}
  AppState& App() { return *player; }
  const std::vector<std::string>& Messages() { return player.shell.messages; }

  // Declared before the app because members are built in this order, and the app is given this
  // folder's path.
  testing::TempDir dir;
  testing::TestApp player;
};

TEST_F(KqbRead, RefusalsGiveTheirMessages) {
  KqbFile kqp = SampleFile();
  kqp.tag[2] = 'P';
  dir.Write("kqp.KQB", testing::WriteKqb(kqp));
  KqbFile old = SampleFile();
  // The versions on both sides of the accepted range are tried: 2003999 is one below the oldest
  // and 2004021 one above the newest.
  old.version = 2003999;
  dir.Write("old.KQB", testing::WriteKqb(old));
  KqbFile young = SampleFile();
  young.version = 2004021;
  dir.Write("new.KQB", testing::WriteKqb(young));
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"", "ファイル名が指定されていません。"},
      {"none.KQB", "none.KQB を開くことができませんでした。"},
      {"kqp.KQB", "kqp.KQB は、ＫＱＢ形式ではありません。"},
      {"old.KQB", "ＫＱＢ形式のバージョンが古いので\n読み込むことができません。\n\nold.KQB"},
      {"new.KQB",
       "ＫＱＢ形式のバージョンが新しいので\n読み込むことができません。\n最新版へバージョンアップして下さい。"
       "\n\nnew.KQB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The list keeps growing across loads, so it is emptied for the check of exactly one message
    // to hold for each case.
    player.shell.messages.clear();
    EXPECT_FALSE(LoadKqb(App(), 4, c.file));
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ(c.message, Messages()[0]);
    EXPECT_FALSE(KqbSlotInUse(*App().kqb, 4));
  }
}

TEST_F(KqbRead, BothVersionsReadTheSameRecord) {
  // Both rounds load into slot 2, so the second also replaces a loaded model; the version check
  // below proves the record is the new one.
  for (uint32_t version : {2004000u, 2004020u}) {
    SCOPED_TRACE(version);
    KqbFile f = SampleFile();
    f.version = version;
    dir.Write("m.KQB", testing::WriteKqb(f));
    ASSERT_TRUE(LoadKqb(App(), 2, "m.KQB"));
    EXPECT_TRUE(Messages().empty());
    const KqbModel& m = *KqbModelOf(*App().kqb, 2);
    EXPECT_EQ(1, App().kqb->slots[2].active);
    EXPECT_EQ(version, m.version);
    EXPECT_EQ("m.KQB", FieldText(m.fileName));
    EXPECT_EQ(2, m.fillMode);
    ASSERT_EQ(3, m.VertexCount());
    EXPECT_FLOAT_EQ(6.0f, m.kqbPoints[2].y);
    EXPECT_FLOAT_EQ(40.0f, m.kqbColors[0].a);
    EXPECT_FLOAT_EQ(0.5f, m.kqbUvs[0].y);
    EXPECT_EQ(2, m.kqbSkin[0].bone2);
    EXPECT_FLOAT_EQ(0.5f, m.kqbSkin[0].weight);
    ASSERT_EQ(1, m.kqbFaceCount);
    EXPECT_EQ(3, m.kqbFaces[0].cornerCount);
    EXPECT_EQ(2, m.kqbFaces[0].corners[2].point);
    EXPECT_EQ(2, m.textureCount);
    EXPECT_EQ("tex.bmp", FieldText(m.textures[1].name));
    EXPECT_EQ(1, m.kqbGroupCount);
    EXPECT_EQ(1, m.kqbGroups[0].textureIndex);
    EXPECT_EQ(3, m.kqbGroups[0].displayMode);
    EXPECT_EQ(1, m.useVertexColors);
    EXPECT_EQ(2, m.kqbMotionCount);
    EXPECT_EQ(40, m.kqbMotions[1].frameCount);
    EXPECT_EQ(3, m.kqbBoneCount);
    EXPECT_EQ(2, m.keyListLength);
    // Two key lists per bone, each with exactly the keys of the file.
    ASSERT_EQ(2u, m.kqbBones[2].keyLists.size());
    EXPECT_EQ(1u, m.kqbBones[2].keyLists[0].keys.size());
    EXPECT_EQ(3u, m.kqbBones[2].keyLists[1].keys.size());
    EXPECT_EQ(2u, m.kqbBones[1].keyLists[0].keys.size());
    EXPECT_FLOAT_EQ(45.0f, m.kqbBones[1].keyLists[1].keys[0].rotation);
    EXPECT_EQ(1, m.kqbBones[2].parent);
    EXPECT_FLOAT_EQ(30.0f, m.kqbBoneRest[1].rotation);
    EXPECT_FLOAT_EQ(3.0f, m.kqbBoneRest[1].scaleY);
    EXPECT_EQ(40, KqbMotionFrameCount(*App().kqb, 2, 1));
    // The sample has motions 0 and 1 only; an index past them gives 0 frames.
    EXPECT_EQ(0, KqbMotionFrameCount(*App().kqb, 2, 2));
  }
}

TEST_F(KqbRead, UnreadVersionKeepsTheSlotsModel) {
  KqbFile f = SampleFile();
  f.version = 2004010;
  dir.Write("mid.KQB", testing::WriteKqb(f));
  EXPECT_FALSE(LoadKqb(App(), 0, "mid.KQB"));  // empty slot: refused without a message
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(KqbSlotInUse(*App().kqb, 0));
  dir.Write("m.KQB", testing::WriteKqb(SampleFile()));
  ASSERT_TRUE(LoadKqb(App(), 0, "m.KQB"));
  const KqbModel* before = KqbModelOf(*App().kqb, 0);
  // The result is true here though no model was read: it tells that the slot holds one. The old
  // model stays, at the same address, and takes only the new file name.
  EXPECT_TRUE(LoadKqb(App(), 0, "mid.KQB"));
  EXPECT_EQ(before, KqbModelOf(*App().kqb, 0));
  EXPECT_EQ("mid.KQB", FieldText(before->fileName));
}

TEST_F(KqbRead, OversizedPartsAreReadPastAndDropped) {
  KqbFile f = SampleFile();
  f.faces = {{1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, 0, 0}}, 0}, {1, {{2, 0, 0}}, 0}};
  f.groups.front().name = std::string(400, 'x');
  f.motions.resize(102, {1, "m", 7});
  // The surplus bones are copies of b1, and every bone then gets 102 key lists to match the 102
  // motions; the lists added here hold one key each.
  f.bones.resize(130, f.bones[1]);
  for (auto& bone : f.bones) bone.keys.resize(102, {KqbFileKey{}});
  dir.Write("big.KQB", testing::WriteKqb(f));
  ASSERT_TRUE(LoadKqb(App(), 1, "big.KQB"));
  const KqbModel& m = *KqbModelOf(*App().kqb, 1);
  EXPECT_EQ(3, m.kqbFaces[0].cornerCount);
  EXPECT_EQ(1, m.kqbFaces[1].cornerCount);  // read after the five-corner face: still in step
  EXPECT_EQ(255u, FieldText(m.kqbGroups[0].name).size());
  EXPECT_EQ(MAX_KQB_MOTIONS, m.kqbMotionCount);
  EXPECT_EQ(MAX_KQB_BONES, m.kqbBoneCount);
  // Bone 127 can be right only if the two surplus lists of each bone before it were read past;
  // otherwise the reader would take their bytes for the next bone.
  EXPECT_EQ(100u, m.kqbBones[127].keyLists.size());
  EXPECT_EQ(1u, m.kqbBones[127].keyLists[99].keys.size());
}

TEST_F(KqbRead, EveryTruncationLoadsWithoutHarm) {
  const std::vector<uint8_t> full = testing::WriteKqb(SampleFile());
  // Seven bytes are the tag's three and the version's four, so each cut from here on ends inside
  // the model's data or right before it.
  for (size_t cut = 7; cut < full.size(); ++cut) {
    KqbModel m;
    EXPECT_FALSE(ReadKqbModel(std::span<const uint8_t>(full.data(), cut), m)) << cut;
    EXPECT_LE(m.kqbBoneCount, 3);
    // A model left half read must still have a bent point for every point, as the two arrays share
    // their indices.
    EXPECT_EQ(m.kqbPoints.size(), m.deformedPoints.size());
  }
  // The uncut bytes must succeed, which shows that the failures above come from the missing bytes.
  KqbModel m;
  EXPECT_TRUE(ReadKqbModel(full, m));
}

TEST_F(KqbRead, HugeKeyCountInATinyFileStopsAtTheEnd) {
  KqbFile f = SampleFile();
  std::vector<uint8_t> bytes = testing::WriteKqb(f);
  // Cut after the last bone's rest transform and claim a huge key count.
  const size_t boneTail = 4 + 1 * 24 + 4 + 3 * 24;  // bone 2's two key lists
  // A key list is a four-byte count and 24 bytes per key, so 4 + 24 + 4 + 72 = 104 bytes go and
  // the file ends where b2's first count belongs.
  bytes.resize(bytes.size() - boneTail);
  // At 24 bytes a key this count claims about 51 GB, so the reader must not size the list by the
  // count alone.
  const int32_t huge = 0x7FFFFFFF;
  bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&huge),
               reinterpret_cast<const uint8_t*>(&huge) + 4);
  KqbModel m;
  EXPECT_FALSE(ReadKqbModel(bytes, m));
  EXPECT_TRUE(m.kqbBones[2].keyLists[0].keys.empty());
}

TEST_F(KqbRead, FreeAllEmptiesEverySlot) {
  dir.Write("m.KQB", testing::WriteKqb(SampleFile()));
  ASSERT_TRUE(LoadKqb(App(), 0, "m.KQB"));
  ASSERT_TRUE(LoadKqb(App(), 31, "m.KQB"));
  FreeAllKqbSlots(App());
  for (int s = 0; s < MAX_KQB_SLOTS; ++s) {
    EXPECT_FALSE(KqbSlotInUse(*App().kqb, s));
    // The flag is checked apart from the model, since a slot keeps both.
    EXPECT_EQ(0, App().kqb->slots[s].active);
  }
}

// The reader alone: the status and messages each tag and version give, with the display name as
// passed, and a model only for the two versions it reads.
TEST(KqbReadBytes, TagAndVersionDecideStatusModelAndMessage) {
  const std::string tooOld = "ＫＱＢ形式のバージョンが古いので\n読み込むことができません。\n\n名前.KQB";
  const std::string tooNew =
      "ＫＱＢ形式のバージョンが新しいので\n読み込むことができません。\n最新版へバージョンアップして下さい。"
      "\n\n名前.KQB";
  const std::string notKqb = "名前.KQB は、ＫＱＢ形式ではありません。";
  std::vector<uint8_t> sample = testing::WriteKqb(SampleFile());
  auto withVersion = [&](uint32_t version) {
    KqbFile f = SampleFile();
    f.version = version;
    return testing::WriteKqb(f);
  };
  KqbFile wrongTag = SampleFile();
  wrongTag.tag[0] = 'X';
  // The cut version holds the two low bytes of 2004000 (0x1E9420); a version that cannot be read
  // whole counts as too old, while a file without the full tag is not KQB at all.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    KqbReadStatus status;
    std::string message;  // empty: none
  } cases[] = {
      {"empty", {}, KqbReadStatus::NotKqb, notKqb},
      {"two bytes", {'K', 'Q'}, KqbReadStatus::NotKqb, notKqb},
      {"wrong tag", testing::WriteKqb(wrongTag), KqbReadStatus::NotKqb, notKqb},
      {"cut in the version", {'K', 'Q', 'B', 0x20, 0x94}, KqbReadStatus::TooOld, tooOld},
      {"2003999", withVersion(2003999), KqbReadStatus::TooOld, tooOld},
      {"2004000", withVersion(2004000), KqbReadStatus::Read, ""},
      {"2004001", withVersion(2004001), KqbReadStatus::NoLayout, ""},
      {"2004019", withVersion(2004019), KqbReadStatus::NoLayout, ""},
      {"2004020", withVersion(2004020), KqbReadStatus::Read, ""},
      {"2004021", withVersion(2004021), KqbReadStatus::TooNew, tooNew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KqbReadResult read = ReadKqb(c.bytes, "名前.KQB");
    EXPECT_EQ(read.status, c.status);
    // A caller may rely on this pair: a model exists exactly when the status is Read, so NoLayout
    // gives neither model nor message.
    EXPECT_EQ(read.model != nullptr, c.status == KqbReadStatus::Read);
    if (c.message.empty()) {
      EXPECT_TRUE(read.messages.empty());
    } else {
      ASSERT_EQ(read.messages.size(), 1u);
      EXPECT_EQ(read.messages[0].text, c.message);
      EXPECT_EQ(read.messages[0].kind, MessageKind::Plain);
    }
  }
  KqbReadResult whole = ReadKqb(sample, "m.KQB");
  ASSERT_NE(whole.model, nullptr);
  EXPECT_TRUE(whole.complete);
  EXPECT_EQ(whole.model->VertexCount(), 3);
  // One missing byte still gives a model; only `complete` tells that the data ran out, and no
  // message is added.
  KqbReadResult cut = ReadKqb(std::span<const uint8_t>(sample.data(), sample.size() - 1), "m.KQB");
  ASSERT_NE(cut.model, nullptr);
  EXPECT_FALSE(cut.complete);
  EXPECT_TRUE(cut.messages.empty());
}

}  // namespace
}  // namespace kq
