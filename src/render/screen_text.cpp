// Screen-text table entries.
#include "render/screen_text.h"

#include "app/app_state.h"
#include "base/fixed_text.h"

namespace kq {

void PrintText(AppState& app, int32_t x, int32_t y, std::string_view text) {
  if (app.frame.stepsRemaining != 0) return;
  ScreenTextTable& table = app.text;
  if (table.count >= MAX_SCREEN_TEXT) return;
  ScreenTextEntry& entry = table.entries[table.count];
  CopyToField(entry.text, text);
  entry.x = x;
  entry.y = y;
  entry.r = table.colour[0];
  entry.g = table.colour[1];
  entry.b = table.colour[2];
  entry.a = table.colour[3];
  entry.size = table.textSize;
  table.count++;
}

void CreateTextFont(AppState& app, float size) {
  ScreenTextTable& table = app.text;
  table.currentFontSize = size;
  table.scale2dX = static_cast<float>(app.backBufferWidth) * 0.0015625f;
  table.scale2dY = static_cast<float>(app.backBufferHeight) * 0.0020833334f;
}

}  // namespace kq
