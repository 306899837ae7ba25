// The screen text's device font object.
#include "render/screen_text.h"

#include "app/app_state.h"
#include "render/text_font.h"

namespace kq {

void CreateTextFont(AppState& app, float size) {
  ScreenTextTable& table = app.text;
  table.currentFontSize = size;
  table.scale2dX = static_cast<float>(app.backBufferWidth) * 0.0015625f;
  table.scale2dY = static_cast<float>(app.backBufferHeight) * 0.0020833334f;
  MakeTextFontObject(app.textFont, app.device, TextCellHeight(table.scale2dX, size));
}

int TextCellHeight(float scale2dX, float size) {
  float height = scale2dX * size * 16.0f;
  // Truncated toward zero; sizes beyond any screen make no font.
  if (!(height > 0.0f) || height >= 1.0e6f) return 0;
  return static_cast<int>(height);
}

}  // namespace kq
