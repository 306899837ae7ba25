// One virtual hour of the demo movie chain and of the demo program in kqheadless: the resident
// memory stays flat after the first minute, and the last frame is the same picture as a frame of
// the first minute in the same phase (both demos repeat every 360 steps), images included.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_headless.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace kq {
namespace {

constexpr uint64_t HOUR_STEPS = 216000;
constexpr uint64_t MINUTE_STEPS = 3600;
// Frames are drawn every 60 steps; steps 120 into the 360-step cycle show the movie's banner,
// images and models: one of the first minute and one of the last.
constexpr uint64_t EARLY_FRAME = MINUTE_STEPS + 120;
constexpr uint64_t LATE_FRAME = HOUR_STEPS - 240;
static_assert(EARLY_FRAME % 360 == LATE_FRAME % 360);

struct SoakCase {
  const char* name;
  const char* folder;
};

std::vector<std::pair<uint64_t, uint64_t>> ReadSamples(const std::string& path) {
  std::vector<std::pair<uint64_t, uint64_t>> samples;
  std::ifstream in(path);
  uint64_t step = 0;
  uint64_t kib = 0;
  while (in >> step >> kib) samples.emplace_back(step, kib);
  return samples;
}

class SoakRun : public ::testing::TestWithParam<SoakCase> {};

TEST_P(SoakRun, AVirtualHourKeepsMemoryFlatAndThePictureWhole) {
  // Mesa's software rasteriser threads fill pools of their own over the first minutes, more the
  // more cores the machine has; rasterising on the drawing thread leaves the player's own memory.
  setenv("LP_NUM_THREADS", "0", 1);
  testing::TempDir out;
  const std::string early = out.File("early.png");
  const std::string late = out.File("late.png");
  testing::HeadlessResult run = testing::RunHeadless(
      {"--steps", std::to_string(HOUR_STEPS), "--batch", "60", "--memory", out.File("memory.txt"), "--png",
       std::to_string(EARLY_FRAME) + "=" + early, "--png", std::to_string(LATE_FRAME) + "=" + late,
       std::string(KQ_DEMO_DIR) + "/" + GetParam().folder});
  ASSERT_EQ(run.exitCode, 0) << run.standardError;
  ASSERT_TRUE(run.report.is_object());
  EXPECT_EQ(run.report["steps"], HOUR_STEPS);
  EXPECT_TRUE(run.report["messages"].empty()) << run.report["messages"].dump();

  // One sample a virtual second; after the first minute, the largest within 5 % of the smallest.
  // Writing a frame file takes memory of its own for a moment: the samples from the first frame
  // written to the last one are compared.
  auto samples = ReadSamples(out.File("memory.txt"));
  ASSERT_EQ(samples.size(), HOUR_STEPS / 60);
  EXPECT_EQ(samples.back().first, HOUR_STEPS);
  uint64_t least = UINT64_MAX;
  uint64_t most = 0;
  for (const auto& [step, kib] : samples) {
    if (step < EARLY_FRAME || step >= LATE_FRAME) continue;
    ASSERT_GT(kib, 0u) << step;
    least = std::min(least, kib);
    most = std::max(most, kib);
  }
  EXPECT_LE(most * 100, least * 105) << "resident memory grew from " << least << " to " << most << " KiB";

  // Same phase, same picture: nothing the run lost (an image, a texture, a model) shows.
  std::string first = testing::ReadTextFile(early);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == testing::ReadTextFile(late)) << "the frame of step " << LATE_FRAME
                                                    << " differs from step " << EARLY_FRAME;
}

INSTANTIATE_TEST_SUITE_P(Demos, SoakRun,
                         ::testing::Values(SoakCase{"movie_chain", "movie"}, SoakCase{"program", "program"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kq
