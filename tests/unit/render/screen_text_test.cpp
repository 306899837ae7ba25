// The screen-text table: the last-step rule, the 127-entry limit, cutting and the 2D scale.
#include "render/screen_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "support/test_app.h"

namespace kq {
namespace {

struct ScreenTextTest : ::testing::Test {
  ScreenTextTest() : player(dir.Path()) {}
  testing::TempDir dir;
  testing::TestApp player;
};

TEST_F(ScreenTextTest, OnlyTheLastStepOfABatchAddsText) {
  player->frame.stepsRemaining = 2;
  PrintText(player->text, player->frame.stepsRemaining, 1, 2, "early");
  EXPECT_EQ(player->text.count, 0);
  player->frame.stepsRemaining = 0;
  PrintText(player->text, player->frame.stepsRemaining, 100, 50, "%d");
  ASSERT_EQ(player->text.count, 1);
  EXPECT_STREQ(player->text.entries[0].text, "%d");
  EXPECT_EQ(player->text.entries[0].x, 100);
  EXPECT_EQ(player->text.entries[0].a, 255);
  EXPECT_EQ(player->text.entries[0].size, 1.0f);
}

TEST_F(ScreenTextTest, KeepsTheFirst127EntriesAndCutsAt255Bytes) {
  for (int i = 0; i < 130; ++i) PrintText(player->text, player->frame.stepsRemaining, i, 0, std::to_string(i));
  EXPECT_EQ(player->text.count, 127);
  EXPECT_EQ(player->text.entries[126].x, 126);
  player->text.count = 0;
  PrintText(player->text, player->frame.stepsRemaining, 0, 0, std::string(300, 'a'));
  EXPECT_EQ(std::string(player->text.entries[0].text).size(), 255u);
}

TEST_F(ScreenTextTest, FontScaleFollowsTheBackBuffer) {
  player->backBufferWidth = 1280;
  player->backBufferHeight = 960;
  CreateTextFont(*player, 2.0f);
  EXPECT_FLOAT_EQ(player->text.scale2dX, 2.0f);
  EXPECT_FLOAT_EQ(player->text.scale2dY, 2.0f);
  EXPECT_EQ(player->text.currentFontSize, 2.0f);
}

}  // namespace
}  // namespace kq
