// The text pass: the screen-text table and the movie subtitles drawn over the frame, after which the
// table is empty.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "render/screen_text.h"

namespace kq {

struct Movie;

// Subtitles are drawn with this font size factor, centred on 16 virtual pixels per byte.
constexpr float SUBTITLE_FONT_SIZE = 2.0f;
constexpr int32_t SUBTITLE_Y = 430;

// The virtual x a subtitle line starts at: (40 - byte count) x 8.
int32_t SubtitleVirtualX(std::string_view cp932Text);

// The pixel corner of virtual (x, y): each coordinate times the back-buffer size as an integer
// product, times 1/640 (1/480), truncated toward zero.
void TextPixelPosition(int backBufferWidth, int backBufferHeight, int32_t x, int32_t y, int& px, int& py);

// Draws every table entry in order (remaking the font when an entry's size differs from the current
// one), then the subtitles of `movie`, and empties the table. What was drawn is kept in
// `lastFrameText`. Texts of one font object are drawn together in one draw, in their order.
void DrawTextTable(const TextTarget& target, const Movie& movie, std::vector<ScreenTextEntry>& lastFrameText);

// Draws one subtitle line: font size 2.0, white, centred at virtual y 430 on its byte count. Called
// by the text pass, which draws the line before it ends.
void DrawSubtitleText(const TextTarget& target, std::string_view cp932Text);

}  // namespace kq
