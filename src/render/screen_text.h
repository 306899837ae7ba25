// The screen text's device font: made at the table's size and the 2D scale of the back buffer.
#pragma once

#include "scene/screen_text_table.h"

namespace kq {

struct AppState;

// Sets the font size factor and the 2D scale from the back-buffer size, and makes the device font
// object with a cell height of 16 x 2D scale x x size pixels (none without a device).
void CreateTextFont(AppState& app, float size);

// The cell height in pixels of a font of `size` at the 2D scale: truncated toward zero, 0 for none.
int TextCellHeight(float scale2dX, float size);

}  // namespace kq
