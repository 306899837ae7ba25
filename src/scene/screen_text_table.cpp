// Screen-text table entries.
#include "scene/screen_text_table.h"

#include "base/fixed_text.h"

namespace kq {

// Copies the table's colour and size into the entry at the time of the call, so changing them
// afterwards leaves texts already waiting in the table as they were.
void PrintText(ScreenTextTable& table, int32_t stepsRemaining, int32_t x, int32_t y, std::string_view text) {
  if (stepsRemaining != 0) return;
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

}  // namespace kq
