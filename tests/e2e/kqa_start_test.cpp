// kqheadless with a "Start.KQA" in the Data folder: the 2D-animation mode and its report section.
#include <gtest/gtest.h>

#include "support/kqa_writer.h"
#include "support/run_headless.h"
#include "support/temp_dir.h"

namespace kq {
namespace {

using testing::RunHeadless;
using testing::TempDir;

TEST(KqaStart, StartAnimationPlaysInSlotZeroAtTheScreenCentre) {
  TempDir dir;
  dir.Write("Data/face.bmp", testing::WriteSolidBmp(64, 32, 0xFFCC00));
  testing::KqaTree tree;
  // The two numbers are the anchor, here the middle of the 64 x 32 picture.
  tree.images = {{"face.bmp", 32, 16}};
  tree.motions = {{1, "loop", 30}};
  testing::KqaFileKey key;
  // Both parts use the same default key: the outer braces hold one key list per motion, the inner
  // ones the keys of that motion.
  tree.parts = {{1, "body", 0, {{key}}}, {1, "arm", 1, {{key}}}};
  dir.Write("Data/Start.KQA", testing::WriteKqaTree(tree));

  auto result = RunHeadless({"--no-gl", "--steps", "40", dir.Path()});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  const auto& report = result.report;
  EXPECT_EQ(report["runMode"], 3);
  EXPECT_TRUE(report["messages"].empty());
  ASSERT_EQ(report["kqa"].size(), 1u);
  const auto& slot = report["kqa"][0];
  EXPECT_EQ(slot["slot"], 0);
  EXPECT_EQ(slot["active"], 1);
  EXPECT_EQ(slot["playing"], 1);
  EXPECT_EQ(slot["frame"], 40 % 30);  // one frame per step, looping at 30
  // 320 and 240 are the middle of a 640 x 480 screen.
  EXPECT_EQ(slot["position"][0], 320.0);
  EXPECT_EQ(slot["position"][1], 240.0);
  // One more than the two parts written, since the list begins with a part of its own; the kqdump
  // fixture likewise finds its single part at index 1.
  EXPECT_EQ(slot["partCount"], 3);
  EXPECT_EQ(slot["imageCount"], 1);
  EXPECT_TRUE(report["kqb"].empty());
}

TEST(KqaStart, DamagedStartAnimationReportsItsMessage) {
  TempDir dir;
  // 2005000 is newer than the 2004050 of animations that do load, so the header alone is enough to
  // have the file refused.
  dir.Write("Data/Start.KQA", testing::WriteKqaHeader(2005000));
  auto result = RunHeadless({"--no-gl", "--steps", "5", dir.Path()});
  // A refused start animation does not end the run. It leaves one message and a slot that is
  // listed but not playing.
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  ASSERT_EQ(result.report["messages"].size(), 1u);
  EXPECT_EQ(result.report["messages"][0]["text"],
            "ＫＱＡ形式のバージョンが新しいので\n読み込むことができません。\n最新版へバージョンアップして下さ"
            "い。\n\nStart.KQA");
  ASSERT_EQ(result.report["kqa"].size(), 1u);
  EXPECT_EQ(result.report["kqa"][0]["playing"], 0);
}

}  // namespace
}  // namespace kq
