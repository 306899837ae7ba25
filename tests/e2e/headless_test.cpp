// kqheadless from the outside: options, exit codes and the state report.
#include <gtest/gtest.h>

#include "support/run_headless.h"
#include "support/temp_dir.h"

namespace kq {
namespace {

using testing::RunHeadless;
using testing::TempDir;

TEST(Headless, UsageErrorsExitWithTwo) {
  TempDir dir;
  // Each list breaks one rule and is otherwise usable: the option cases pass a folder that exists,
  // so the option must be what is refused. They cover an unknown option, a step count that is no
  // number, a batch of zero, a size without a height and a key event ending in '*' where '+' or
  // '-' belongs. The last list has no option at fault, just a path that does not exist.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", dir.Path()},
      {"--steps", "x", dir.Path()},
      {"--batch", "0", dir.Path()},
      {"--size", "640", dir.Path()},
      {"--key", "5=32*", dir.Path()},
      {dir.File("missing")},
  };
  for (const auto& args : cases) {
    auto result = RunHeadless(args, false);
    // The first case has no arguments, and args[0] on an empty vector is undefined, so it is
    // labelled by hand.
    EXPECT_EQ(result.exitCode, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_NE(result.standardError.find("usage: kqheadless"), std::string::npos);
  }
}

TEST(Headless, EmptyFolderRunsTheEmptyScene) {
  TempDir dir;
  // The folder is empty, so there is no start file and the mode is 0, yet it still becomes the
  // current folder in the report.
  dir.MakeDir("Data");
  // 40 is not a multiple of 3: thirteen batches make 39 steps, and the last batch has to be cut to
  // one for the count to come out at 40.
  auto result = RunHeadless({"--no-gl", "--steps", "40", "--batch", "3", dir.Path()});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  const auto& report = result.report;
  EXPECT_EQ(report["runMode"], 0);
  EXPECT_EQ(report["movieState"], 0);
  EXPECT_EQ(report["displayModeCode"], 4);
  EXPECT_EQ(report["title"], " KQ Player 2005");
  EXPECT_EQ(report["steps"], 40);
  EXPECT_EQ(report["fade"], 1.0);
  EXPECT_EQ(report["cwd"], dir.File("Data"));
  EXPECT_EQ(report["camera"]["eye"][2], -37.5);
  EXPECT_EQ(report["light"]["position"][0], -500.0);
  EXPECT_EQ(report["background"][1], 128);
  EXPECT_TRUE(report["program"].is_null());
  EXPECT_TRUE(report["messages"].empty());
}

TEST(Headless, EscapeEndsTheRunEarly) {
  TempDir dir;
  // A key event reads step=code, then '+' for a press or '-' for a release; 27 is Escape. The run
  // ends with the release: steps 1 to 19 are done and the event before step 20 stops it. Had the
  // press ended it, the count would be 9.
  auto result = RunHeadless({"--no-gl", "--steps", "100", "--key", "10=27+", "--key", "20=27-", dir.Path()});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(result.report["steps"], 19);
}

TEST(Headless, DemoProgramRunsAndReactsToSpace) {
  std::string demo = std::string(KQ_DEMO_DIR) + "/program";
  auto idle = RunHeadless({"--no-gl", "--steps", "130", demo});
  ASSERT_EQ(idle.exitCode, 0) << idle.standardError;
  const auto& report = idle.report;
  EXPECT_EQ(report["runMode"], 1);
  EXPECT_EQ(report["title"], " kqheadless");
  EXPECT_EQ(report["program"]["ended"], false);
  EXPECT_EQ(report["program"]["variables"].size(), 100u);
  EXPECT_EQ(report["program"]["variables"][0], 130.0);  // steps
  EXPECT_EQ(report["program"]["variables"][1], 2.0);    // seconds
  EXPECT_EQ(report["program"]["variables"][4], 0.0);    // steps with Space held
  // The report is const here, and indexing a const JSON array past its end is undefined, so lists
  // are asserted to hold something before an element is read.
  ASSERT_FALSE(report["text"].empty());
  EXPECT_EQ(report["text"][0]["text"], "kqplayer demo program");
  EXPECT_EQ(report["text"][1]["text"], "KQ Player デモプログラム");
  EXPECT_EQ(report["text"][0]["x"], 16);
  // The built arm in slot 0, swaying (motion 0, 120 frames) since step 1: frame 130 mod 120.
  ASSERT_EQ(report["models"].size(), 1u);
  const auto& arm = report["models"][0];
  EXPECT_EQ(arm["slot"], 0);
  EXPECT_EQ(arm["file"], "arm.kqp");
  EXPECT_EQ(arm["vertexCount"], 158);
  EXPECT_EQ(arm["faceCount"], 168);
  EXPECT_EQ(arm["boneCount"], 4);
  EXPECT_EQ(arm["motionCount"], 2);
  EXPECT_EQ(arm["currentMotion"], 0);
  EXPECT_EQ(arm["currentFrame"], 10);
  EXPECT_EQ(arm["animated"], 1);
  EXPECT_EQ(arm["drawMode"], 1);
  // The angle equals the number of steps run.
  EXPECT_EQ(arm["rotation"][0], 130.0);
  // Its one texture, the 64 x 64 checkerboard the build writes beside it, in entry 1.
  EXPECT_EQ(arm["textureCount"], 2);
  ASSERT_EQ(arm["textures"].size(), 1u);
  EXPECT_EQ(arm["textures"][0]["index"], 1);
  EXPECT_EQ(arm["textures"][0]["name"], "arm.kqi");
  EXPECT_EQ(arm["textures"][0]["loaded"], true);
  EXPECT_EQ(arm["textures"][0]["width"], 64);
  EXPECT_EQ(arm["textures"][0]["height"], 64);

  // Steps 1 to 20 fill five whole batches of four, so step 21 opens the sixth and the press of
  // Space (32) falls exactly between two batches. Steps 21 to 130 make the 110 steps counted
  // below. With a press in the middle of a batch, the figures would depend on how batches are
  // split.
  auto held = RunHeadless({"--no-gl", "--steps", "130", "--batch", "4", "--key", "21=32+", demo});
  ASSERT_EQ(held.exitCode, 0) << held.standardError;
  // Input reaches the loop between batches: the press before step 21 is seen from step 21 on.
  EXPECT_EQ(held.report["program"]["variables"][4], 110.0);
  EXPECT_EQ(held.report["text"].back()["text"], "スペースキーが押されています");
  // Curling (motion 1, 60 frames) from frame 0 on step 21: 110 frames on, frame 50.
  EXPECT_EQ(held.report["models"][0]["currentMotion"], 1);
  EXPECT_EQ(held.report["models"][0]["currentFrame"], 50);
}

}  // namespace
}  // namespace kq
