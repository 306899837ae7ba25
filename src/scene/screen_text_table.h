// The screen-text table: texts a script prints during the step before a drawn frame, drawn and
// emptied by that frame's text pass.
#pragma once

#include <cstdint>
#include <string_view>

namespace kq {

constexpr int MAX_SCREEN_TEXT = 127;
constexpr int SCREEN_TEXT_SIZE = 256;

struct ScreenTextEntry {
  char text[SCREEN_TEXT_SIZE] = {};
  int32_t x = 0;
  int32_t y = 0;
  int32_t r = 255, g = 255, b = 255, a = 255;
  float size = 1.0f;
};

struct ScreenTextTable {
  ScreenTextEntry entries[MAX_SCREEN_TEXT];
  int32_t count = 0;
  int32_t colour[4] = {255, 255, 255, 255};  // R, G, B, A every new entry takes
  float textSize = 1.0f;                     // size every new entry takes
  float currentFontSize = 1.0f;              // the size the font was last made with
  float scale2dX = 1.0f;                     // back-buffer width / 640
  float scale2dY = 1.0f;                     // back-buffer height / 480
};

// Adds a text at virtual (x, y); dropped on all but the last step of a batch (`stepsRemaining`
// is the number of steps of the batch still to run after the current one), and past 127 entries.
// The text is kept literally (cp932 bytes, cut to 255).
void PrintText(ScreenTextTable& table, int32_t stepsRemaining, int32_t x, int32_t y, std::string_view text);

}  // namespace kq
