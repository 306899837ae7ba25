// The screen text's font set-up: the 2D scale taken from the back buffer and the device font object
// of the size the table asks for. The table itself is the scene's (scene/screen_text_table.h).
#pragma once

#include "scene/screen_text_table.h"

namespace kq {

class GraphicsDevice;
struct TextFont;

// What the text font is made for: the table keeping the size and 2D scale, the font, the device
// (none: no font object) and the back-buffer size.
struct TextTarget {
  ScreenTextTable& table;
  TextFont& font;
  GraphicsDevice* device;
  int backBufferWidth;
  int backBufferHeight;
};

// Sets the font size factor and the 2D scale from the back-buffer size, and makes the device font
// object with a cell height of 16 x 2D scale x x size pixels (none without a device).
void CreateTextFont(const TextTarget& target, float size);

// The cell height in pixels of a font of `size` at the 2D scale: truncated toward zero, 0 for none.
int TextCellHeight(float scale2dX, float size);

}  // namespace kq
