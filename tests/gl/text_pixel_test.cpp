// Screen text in pixels: a frame drawn through the GL device puts the glyphs of a text at the
// scaled pixel corner with the scaled cell height, in the text colour, over the background.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/display_control.h"
#include "app/frame.h"
#include "display/display_device.h"
#include "gl/gl_device.h"
#include "gl_fixture.h"
#include "render/font_rasterizer.h"
#include "render/render_frame.h"
#include "render/screen_text.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace kq {
namespace {

struct Bounds {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int count = 0;
  int maxRed = 0;
  int greenAtMaxRed = 0;
};

class TextPixelTest : public testing::OffscreenContextTest<> {
 protected:

  // Draws one frame of a grey background with `text` in red at virtual (x, y) and finds the pixels
  // that are not background.
  Bounds DrawText(int width, int height, int x, int y, const std::string& text) {
    Bounds bounds;
    std::string error;
    std::unique_ptr<GlDevice> device = GlDevice::Create({width, height, false}, error);
    EXPECT_NE(device, nullptr) << error;
    if (device == nullptr) return bounds;
    testing::TempDir dir;
    testing::TestApp player(dir.Path());
    player->device = device.get();
    InitialiseDisplayDevice(*player);
    CreateTextFont(*player, 1.0f);
    SetBackgroundColour(player->scene, 128, 128, 128);
    SetFadeValue(player->scene, 1.0f);
    player->text.colour[0] = 255;
    player->text.colour[1] = 0;
    player->text.colour[2] = 0;
    PrintText(player->text, player->frame.stepsRemaining, x, y, text);
    RenderFrame(*player);
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(device->ReadBackBuffer(rgba));
    for (int py = 0; py < height; ++py) {
      for (int px = 0; px < width; ++px) {
        const uint8_t* p = rgba.data() + (static_cast<size_t>(py) * width + px) * 4;
        if (p[0] == 128 && p[1] == 128 && p[2] == 128) continue;
        bounds.x0 = std::min(bounds.x0, px);
        bounds.y0 = std::min(bounds.y0, py);
        bounds.x1 = std::max(bounds.x1, px);
        bounds.y1 = std::max(bounds.y1, py);
        ++bounds.count;
        if (p[0] > bounds.maxRed) {
          bounds.maxRed = p[0];
          bounds.greenAtMaxRed = p[1];
        }
      }
    }
    player->device = nullptr;
    return bounds;
  }

  void SetUp() override {
    OffscreenContextTest::SetUp();
    if (IsSkipped()) return;
    FontRasterizer rasterizer;
    if (!rasterizer.Open()) GTEST_SKIP() << "no font for the screen text on this machine";
  }
};


const std::string FIELD = "\x93\x63";  // "田"

TEST_F(TextPixelTest, TextSitsInItsCellAtTheScaledCorner) {
  struct Case {
    int width, height, px, py, cell;
  };
  const Case cases[] = {{640, 480, 100, 50, 16}, {1280, 960, 200, 100, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Bounds b = DrawText(c.width, c.height, 100, 50, FIELD);
    ASSERT_GT(b.count, 0);
    EXPECT_GE(b.x0, c.px);
    EXPECT_GE(b.y0, c.py);
    EXPECT_LT(b.x1, c.px + c.cell);
    EXPECT_LT(b.y1, c.py + c.cell);
    // The character fills most of its cell: its height is the cell's.
    EXPECT_GE(b.y1 - b.y0 + 1, c.cell * 3 / 4);
    EXPECT_GE(b.x1 - b.x0 + 1, c.cell * 3 / 4);
    // Its strokes are solid red over the grey.
    EXPECT_GE(b.maxRed, 230);
    EXPECT_LE(b.greenAtMaxRed, 40);
  }
}

TEST_F(TextPixelTest, HalfWidthCharactersAdvanceHalfACell) {
  Bounds one = DrawText(640, 480, 100, 50, "I");
  Bounds three = DrawText(640, 480, 100, 50, "III");
  ASSERT_GT(one.count, 0);
  EXPECT_EQ(three.x1 - one.x1, 16);  // two more characters of 8 pixels each
  EXPECT_EQ(three.y0, one.y0);
}

}  // namespace
}  // namespace kq
