// The text pass.
#include "render/text_pass.h"

#include <cmath>
#include <cstdint>

#include "base/fixed_text.h"
#include "display/graphics_device.h"
#include "render/movie_subtitles.h"
#include "render/screen_text.h"
#include "render/text_font.h"

namespace kq {
namespace {

int TruncateToInt(double value) {
  if (!(value > -2147483648.0)) return INT32_MIN;
  if (!(value < 2147483647.0)) return INT32_MAX;
  return static_cast<int>(value);
}

uint32_t TextColour(const ScreenTextEntry& entry) {
  return (static_cast<uint32_t>(entry.a) << 24) | ((static_cast<uint32_t>(entry.r) & 0xFF) << 16) |
         ((static_cast<uint32_t>(entry.g) & 0xFF) << 8) | (static_cast<uint32_t>(entry.b) & 0xFF);
}

bool FontReady(const TextTarget& target) {
  return HasTextFontObject(target.font) && target.font.device == target.device;
}

}  // namespace

void TextPixelPosition(int backBufferWidth, int backBufferHeight, int32_t x, int32_t y, int& px, int& py) {
  // The products are taken in 64 bits: far-off positions must not overflow.
  px = TruncateToInt(static_cast<double>(static_cast<int64_t>(x) * backBufferWidth) * 0.0015625);
  py = TruncateToInt(static_cast<double>(static_cast<int64_t>(y) * backBufferHeight) * 0.0020833334);
}

void DrawTextTable(const TextTarget& target, const Movie& movie,
                   std::vector<ScreenTextEntry>& lastFrameText) {
  ScreenTextTable& table = target.table;
  if (!FontReady(target)) CreateTextFont(target, table.currentFontSize);
  lastFrameText.assign(table.entries, table.entries + table.count);
  for (int i = 0; i < table.count; ++i) {
    const ScreenTextEntry& entry = table.entries[i];
    if (entry.size != table.currentFontSize) CreateTextFont(target, entry.size);
    if (!(table.currentFontSize > 0.0f)) continue;
    int px = 0;
    int py = 0;
    TextPixelPosition(target.backBufferWidth, target.backBufferHeight, entry.x, entry.y, px, py);
    DrawTextAtPixel(target.font, px, py, FieldText(entry.text), TextColour(entry));
  }
  DrawMovieSubtitles(target, movie);
  FlushText(target.font);
  table.count = 0;
  if (target.device != nullptr) target.device->SetTexture(0);
}

int32_t SubtitleVirtualX(std::string_view cp932Text) {
  // A subtitle field holds at most 255 bytes; the cap keeps any view from overflowing.
  int32_t length = cp932Text.size() < 4096 ? static_cast<int32_t>(cp932Text.size()) : 4096;
  return (40 - length) * 8;
}

void DrawSubtitleText(const TextTarget& target, std::string_view cp932Text) {
  if (target.table.currentFontSize != SUBTITLE_FONT_SIZE || !FontReady(target))
    CreateTextFont(target, SUBTITLE_FONT_SIZE);
  if (!(target.table.currentFontSize > 0.0f)) return;
  int px = 0;
  int py = 0;
  TextPixelPosition(target.backBufferWidth, target.backBufferHeight, SubtitleVirtualX(cp932Text), SUBTITLE_Y,
                    px, py);
  DrawTextAtPixel(target.font, px, py, cp932Text, 0xFFFFFFFFu);
}

}  // namespace kq
