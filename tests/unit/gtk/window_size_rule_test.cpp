// The window-size rule: the drawing area stays 4:3 by width, the menu bar above it kept.
#if KQ_HAVE_GTK
#include "gtk/window_size_rule.h"
#endif

#include <gtest/gtest.h>

namespace kq {
namespace {

#if KQ_HAVE_GTK
TEST(WindowSizeRuleTest, AreaHeightIsThreeQuartersOfTheWidthTruncated) {
  const struct {
    int width;
    int height;
  } cases[] = {{640, 480}, {641, 480}, {643, 482}, {740, 555}, {100, 75}, {1, 1}, {0, 1}};
  for (const auto& c : cases) EXPECT_EQ(AreaHeightForWidth(c.width), c.height) << c.width;
}

TEST(WindowSizeRuleTest, WindowKeepsItsMenuBarAndGivesTheAreaItsHeight) {
  // A 640 x 480 area under a 27-pixel menu bar, dragged 100 pixels wider: 75 pixels taller.
  EXPECT_EQ(WindowHeightForArea(507, 740, 480), 27 + 555);
  // Dragged taller only: the height goes back to what the width gives.
  EXPECT_EQ(WindowHeightForArea(700, 640, 673), 27 + 480);
  // Already right: unchanged.
  EXPECT_EQ(WindowHeightForArea(507, 640, 480), 507);
}

#else
TEST(WindowSizeRuleTest, NotBuiltIn) { GTEST_SKIP() << "built without GTK"; }
#endif

}  // namespace
}  // namespace kq
