// The text pass.
#include "render/text_pass.h"

#include <cmath>
#include <cstdint>

#include "app/app_state.h"
#include "base/fixed_text.h"
#include "display/graphics_device.h"
#include "render/movie_subtitles.h"
#include "render/screen_text.h"
#include "render/text_font.h"

namespace kq {
namespace {

// Draws the queued screen texts and then the movie subtitles over the frame. Positions on a 640 by
// 480 virtual screen are scaled to back-buffer pixels, and colours are packed into one 32-bit
// value. The texts share one font in the app state, which is remade when the size or the device no
// longer fits, so the order of drawing matters.
int TruncateToInt(double value) {
  // The negated test also catches NaN, which becomes INT32_MIN; casting such a value to int
  // directly would be undefined.
  if (!(value > -2147483648.0)) return INT32_MIN;
  if (!(value < 2147483647.0)) return INT32_MAX;
  return static_cast<int>(value);
}

uint32_t TextColour(const ScreenTextEntry& entry) {
  return (static_cast<uint32_t>(entry.a) << 24) | ((static_cast<uint32_t>(entry.r) & 0xFF) << 16) |
         ((static_cast<uint32_t>(entry.g) & 0xFF) << 8) | (static_cast<uint32_t>(entry.b) & 0xFF);
}

bool FontReady(const AppState& app) {
  return HasTextFontObject(app.textFont) && app.textFont.device == app.device;
}

}  // namespace

void TextPixelPosition(const AppState& app, int32_t x, int32_t y, int& px, int& py) {
  // The products are taken in 64 bits: far-off positions must not overflow.
  px = TruncateToInt(static_cast<double>(static_cast<int64_t>(x) * app.backBufferWidth) * 0.0015625);
  // The factor is slightly above 1/480, so exact multiples do not truncate one pixel short. With y
  // 430 and height 600, 258000 / 480 is 537.5, giving 537.
  py = TruncateToInt(static_cast<double>(static_cast<int64_t>(y) * app.backBufferHeight) * 0.0020833334);
}

void DrawTextTable(AppState& app) {
  ScreenTextTable& table = app.text;
  if (!FontReady(app)) CreateTextFont(app, table.currentFontSize);
  // Copied before the count is reset below, and includes entries the loop then skips.
  app.lastFrameText.assign(table.entries, table.entries + table.count);
  for (int i = 0; i < table.count; ++i) {
    const ScreenTextEntry& entry = table.entries[i];
    if (entry.size != table.currentFontSize) CreateTextFont(app, entry.size);
    if (!(table.currentFontSize > 0.0f)) continue;
    int px = 0;
    int py = 0;
    TextPixelPosition(app, entry.x, entry.y, px, py);
    DrawTextAtPixel(app.textFont, px, py, FieldText(entry.text), TextColour(entry));
  }
  DrawMovieSubtitles(app);
  // Flushed after the subtitles so that their text goes out with this frame too.
  FlushText(app.textFont);
  table.count = 0;
  if (app.device != nullptr) app.device->SetTexture(0);
}

int32_t SubtitleVirtualX(std::string_view cp932Text) {
  // A subtitle field holds at most 255 bytes; the cap keeps any view from overflowing.
  int32_t length = cp932Text.size() < 4096 ? static_cast<int32_t>(cp932Text.size()) : 4096;
  // Ten bytes span 160 virtual pixels and start at 240, so they end at 400, centred on 320. Past
  // 40 bytes the start is negative.
  return (40 - length) * 8;
}

void DrawSubtitleText(AppState& app, std::string_view cp932Text) {
  if (app.text.currentFontSize != SUBTITLE_FONT_SIZE || !FontReady(app))
    CreateTextFont(app, SUBTITLE_FONT_SIZE);
  if (!(app.text.currentFontSize > 0.0f)) return;
  int px = 0;
  int py = 0;
  TextPixelPosition(app, SubtitleVirtualX(cp932Text), SUBTITLE_Y, px, py);
  DrawTextAtPixel(app.textFont, px, py, cp932Text, 0xFFFFFFFFu);
}

}  // namespace kq
