// The screen-text table: the last-step rule, the 127-entry limit, cutting and the 2D scale.
#include "render/screen_text.h"

#include <gtest/gtest.h>

#include <string>

#include "render/text_font.h"
#include "scene/screen_text_table.h"

namespace kq {
namespace {

struct ScreenTextTest : ::testing::Test {
  ScreenTextTable text;
  TextFont font;
  int stepsRemaining = 0;  // the frame clock's steps left in the running batch
};

TEST_F(ScreenTextTest, OnlyTheLastStepOfABatchAddsText) {
  stepsRemaining = 2;
  PrintText(text, stepsRemaining, 1, 2, "early");
  EXPECT_EQ(text.count, 0);
  stepsRemaining = 0;
  PrintText(text, stepsRemaining, 100, 50, "%d");
  ASSERT_EQ(text.count, 1);
  EXPECT_STREQ(text.entries[0].text, "%d");
  EXPECT_EQ(text.entries[0].x, 100);
  EXPECT_EQ(text.entries[0].a, 255);
  EXPECT_EQ(text.entries[0].size, 1.0f);
}

TEST_F(ScreenTextTest, KeepsTheFirst127EntriesAndCutsAt255Bytes) {
  for (int i = 0; i < 130; ++i)
    PrintText(text, stepsRemaining, i, 0, std::to_string(i));
  EXPECT_EQ(text.count, 127);
  EXPECT_EQ(text.entries[126].x, 126);
  text.count = 0;
  PrintText(text, stepsRemaining, 0, 0, std::string(300, 'a'));
  EXPECT_EQ(std::string(text.entries[0].text).size(), 255u);
}

TEST_F(ScreenTextTest, FontScaleFollowsTheBackBuffer) {
  CreateTextFont(TextTarget{text, font, nullptr, 1280, 960}, 2.0f);  // no device: no font object
  EXPECT_FLOAT_EQ(text.scale2dX, 2.0f);
  EXPECT_FLOAT_EQ(text.scale2dY, 2.0f);
  EXPECT_EQ(text.currentFontSize, 2.0f);
}

}  // namespace
}  // namespace kq
