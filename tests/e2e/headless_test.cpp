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
    EXPECT_EQ(result.exitCode, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_NE(result.standardError.find("usage: kqheadless"), std::string::npos);
  }
}

TEST(Headless, EmptyFolderRunsTheEmptyScene) {
  TempDir dir;
  dir.MakeDir("Data");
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
  auto result = RunHeadless({"--no-gl", "--steps", "100", "--key", "10=27+", "--key", "20=27-", dir.Path()});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(result.report["steps"], 19);
}

}  // namespace
}  // namespace kq
