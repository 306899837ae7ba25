// The text pass on the recording device: pixel positions at several back-buffer sizes, cell
// heights, colours, the 127-entry table, font remaking on size changes, and the glyph atlas.
#include "render/text_pass.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "render/font_rasterizer.h"
#include "render/render_frame.h"
#include "render/screen_text.h"
#include "render/text_font.h"
#include "render_fixture.h"

namespace kq {
namespace {

struct Box {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

Box BoundsOf(const std::vector<ScreenVertex>& vertices) {
  Box box;
  for (const ScreenVertex& v : vertices) {
    box.x0 = std::min(box.x0, v.x);
    box.y0 = std::min(box.y0, v.y);
    box.x1 = std::max(box.x1, v.x);
    box.y1 = std::max(box.y1, v.y);
  }
  return box;
}

// "田" in cp932: a full-width character that fills most of its cell.
const std::string FIELD = "\x93\x63";

TEST(TextPixelPositionTest, ScalesVirtualPositionsAndTruncates) {
  testing::TempDir dir;
  testing::TestApp player(dir.Path());
  struct Case {
    int width, height, x, y, px, py;
  };
  const Case cases[] = {
      {640, 480, 100, 50, 100, 50},
      {1280, 960, 100, 50, 200, 100},
      {800, 600, 10, 10, 12, 12},
      {640, 480, -80, 430, -80, 430},
      {800, 600, -10, -10, -12, -12},
      {1024, 768, 639, 479, 1022, 766},
      {640, 480, 2000000000, 0, 2000000000, 0},  // far off: no overflow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " (" << c.x << ", " << c.y << ")");
    player->backBufferWidth = c.width;
    player->backBufferHeight = c.height;
    int px = 0;
    int py = 0;
    TextPixelPosition(*player, c.x, c.y, px, py);
    EXPECT_EQ(px, c.px);
    EXPECT_EQ(py, c.py);
  }
}

struct SizeCase {
  int width, height, x, y;
  int px, py, cell;
};

class TextPassSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TextPassSizeTest, GlyphsSitInTheCellAtThePixelCorner) {
  const SizeCase& c = GetParam();
  testing::TempDir dir;
  testing::TestApp player(dir.Path());
  RecordingDevice device(PresentParameters{c.width, c.height, false});
  player->device = &device;
  InitialiseDisplayDevice(*player);
  if (!testing::TextFontAvailable(*player)) GTEST_SKIP() << "no font for the screen text on this machine";
  CreateTextFont(*player, 1.0f);
  EXPECT_EQ(player->textFont.cellHeight, c.cell);
  PrintText(player->text, player->frame.stepsRemaining, c.x, c.y, FIELD);
  DrawTextTable(*player);

  auto draws = device.CallsOf(DeviceOp::DrawPrimitiveUP);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->key, static_cast<uint32_t>(PrimitiveType::TriangleList));
  EXPECT_EQ(draws[0]->state.fvf, FVF_SCREEN_VERTEX);
  EXPECT_NE(draws[0]->state.texture, 0u);
  Box box = BoundsOf(draws[0]->VerticesAs<ScreenVertex>());
  // Inside the cell (quads sit half a pixel up and left, on texel centres) and filling most of it.
  const float left = static_cast<float>(c.px) - 0.5f;
  const float top = static_cast<float>(c.py) - 0.5f;
  EXPECT_GE(box.x0, left);
  EXPECT_GE(box.y0, top);
  EXPECT_LE(box.x1, left + c.cell + 1);
  EXPECT_LE(box.y1, top + c.cell + 1);
  EXPECT_GE(box.x1 - box.x0, 0.7f * c.cell);
  EXPECT_GE(box.y1 - box.y0, 0.7f * c.cell);
  EXPECT_EQ(player->text.count, 0);
  EXPECT_EQ(device.State().texture, 0u);
}

INSTANTIATE_TEST_SUITE_P(BackBuffers, TextPassSizeTest,
                         ::testing::Values(SizeCase{640, 480, 100, 50, 100, 50, 16},
                                           SizeCase{1280, 960, 100, 50, 200, 100, 32},
                                           SizeCase{800, 600, 10, 10, 12, 12, 20}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                           return "Size" + std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

class TextPassTest : public testing::RenderTest {
 protected:
  void SetUp() override {
    if (!testing::TextFontAvailable(App())) GTEST_SKIP() << "no font for the screen text on this machine";
    device.ClearCalls();
  }
  std::vector<const DeviceCall*> Draws() const { return Calls(DeviceOp::DrawPrimitiveUP); }
};

TEST_F(TextPassTest, EachEntryIsDrawnInOrderInItsColour) {
  App().text.colour[0] = 0x1FF;  // R, G, B are masked to 8 bits
  App().text.colour[1] = 0x20;
  App().text.colour[2] = 0x30;
  App().text.colour[3] = 0x80;
  PrintText(App().text, App().frame.stepsRemaining, 100, 50, "%d");
  App().text.colour[3] = 255;
  PrintText(App().text, App().frame.stepsRemaining, 100, 50, "A");
  DrawTextTable(App());
  // Texts of one font go out together, in order, each glyph's vertices in its text's colour.
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  auto vertices = draws[0]->VerticesAs<ScreenVertex>();
  ASSERT_EQ(vertices.size(), 18u);  // "%d" is two glyphs, never a format; then "A"
  EXPECT_EQ(vertices[0].diffuse, 0x80FF2030u);
  EXPECT_EQ(vertices[11].diffuse, 0x80FF2030u);
  EXPECT_EQ(vertices[12].diffuse, 0xFFFF2030u);
  EXPECT_LT(vertices[0].x, vertices[6].x);   // "%" left of "d"
  EXPECT_LT(vertices[12].x, vertices[6].x);  // "A" at the same corner as "%
  ASSERT_EQ(App().lastFrameText.size(), 2u);
  EXPECT_STREQ(App().lastFrameText[0].text, "%d");
}

TEST_F(TextPassTest, AllOf127EntriesAreDrawnAndTheTableEmptied) {
  for (int i = 0; i < 130; ++i) PrintText(App().text, App().frame.stepsRemaining, i, i, "x");
  DrawTextTable(App());
  ASSERT_EQ(Draws().size(), 1u);
  auto vertices = Draws()[0]->VerticesAs<ScreenVertex>();
  ASSERT_EQ(vertices.size(), 127u * 6);
  EXPECT_LT(vertices[0].x, vertices[126 * 6].x);  // entry 126 is at (126, 126)
  EXPECT_EQ(App().text.count, 0);
  EXPECT_EQ(App().lastFrameText.size(), 127u);
  DrawTextTable(App());
  EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(TextPassTest, FontIsRemadeWhenTheSizeChanges) {
  PrintText(App().text, App().frame.stepsRemaining, 0, 0, FIELD);
  App().text.textSize = 2.0f;
  PrintText(App().text, App().frame.stepsRemaining, 0, 100, FIELD);
  App().text.textSize = 0.0f;
  PrintText(App().text, App().frame.stepsRemaining, 0, 200, FIELD);  // a size of 0 draws nothing
  DrawTextTable(App());
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  Box small = BoundsOf(draws[0]->VerticesAs<ScreenVertex>());
  Box large = BoundsOf(draws[1]->VerticesAs<ScreenVertex>());
  EXPECT_NEAR((large.y1 - large.y0) / (small.y1 - small.y0), 2.0f, 0.2f);
  EXPECT_NE(draws[0]->state.texture, draws[1]->state.texture);  // one atlas per cell height
  EXPECT_EQ(App().text.currentFontSize, 0.0f);

  // The next frame's first entry makes the size-1 font again; its glyphs are still in their atlas.
  device.ClearCalls();
  App().text.textSize = 1.0f;
  PrintText(App().text, App().frame.stepsRemaining, 0, 0, FIELD);
  DrawTextTable(App());
  EXPECT_EQ(App().text.currentFontSize, 1.0f);
  EXPECT_EQ(App().textFont.cellHeight, 16);
  EXPECT_TRUE(Calls(DeviceOp::UpdateTexture).empty());
  EXPECT_TRUE(Calls(DeviceOp::CreateTexture).empty());
}

TEST_F(TextPassTest, BackBufferSizeChangeRemakesTheFontAtTheNewScale) {
  FitToClientArea(App(), 1280, 960);
  EXPECT_FLOAT_EQ(App().text.scale2dX, 2.0f);
  EXPECT_EQ(App().textFont.cellHeight, 32);
  PrintText(App().text, App().frame.stepsRemaining, 100, 50, FIELD);
  DrawTextTable(App());
  Box box = BoundsOf(Draws()[0]->VerticesAs<ScreenVertex>());
  EXPECT_GE(box.x0, 199.5f);
  EXPECT_GE(box.y1 - box.y0, 0.7f * 32);
}

TEST_F(TextPassTest, AtlasStartsAgainWhenFullAndEveryGlyphStaysInside) {
  // Four thousand different kanji in 254-byte entries fill a 16-pixel atlas several times over,
  // also in the middle of an entry.
  std::string text;
  std::u32string printed;
  for (int lead = 0x88; lead <= 0x9F; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      text += static_cast<char>(lead);
      text += static_cast<char>(trail);
      if (text.size() >= 254) {
        PrintText(App().text, App().frame.stepsRemaining, 0, 0, text);
        DecodeCp932(text, printed);
        text.clear();
      }
    }
  }
  // Every character with a visible glyph is drawn exactly once.
  FontRasterizer reference;
  ASSERT_TRUE(reference.Open());
  size_t visible = 0;
  for (char32_t c : printed) {
    GlyphImage image;
    visible += reference.Render(c, 16, image) && image.width > 0 && image.height > 0 ? 1 : 0;
  }
  ASSERT_GT(visible, 3000u);

  DrawTextTable(App());
  EXPECT_GT(Calls(DeviceOp::UpdateTexture).size(), 3000u);
  for (const DeviceCall* update : Calls(DeviceOp::UpdateTexture)) EXPECT_TRUE(update->succeeded);
  size_t glyphs = 0;
  for (const DeviceCall* draw : Draws()) {
    for (const ScreenVertex& v : draw->VerticesAs<ScreenVertex>()) {
      ASSERT_GE(v.u, 0.0f);
      ASSERT_LE(v.u, 1.0f);
      ASSERT_GE(v.v, 0.0f);
      ASSERT_LE(v.v, 1.0f);
      ++glyphs;
    }
  }
  EXPECT_EQ(glyphs / 6, visible);
  EXPECT_GT(Draws().size(), 3u);  // drawn in parts, before each restart of the atlas
  EXPECT_EQ(device.RefusedDraws(), 0);
}

TEST_F(TextPassTest, RenderFrameDrawsTextAfterThe2DPassesAndBeforeTheFade) {
  App().scene.fadeValue = 0.5f;
  PrintText(App().text, App().frame.stepsRemaining, 10, 10, "A");
  RenderFrame(App());
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->key, static_cast<uint32_t>(PrimitiveType::TriangleList));  // the text
  EXPECT_EQ(draws[1]->key, static_cast<uint32_t>(PrimitiveType::TriangleFan));   // the fade over it
  EXPECT_EQ(draws[0]->state.Get(SamplerState::MagFilter), FILTER_NONE);
}

}  // namespace
}  // namespace kq
