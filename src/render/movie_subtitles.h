// The subtitles of the playing movie, drawn by the text pass after the script's texts.
#pragma once

namespace kq {

struct AppState;

// Draws the subtitle object of the loaded movie (each with DrawSubtitleText), in object order.
void DrawMovieSubtitles(AppState& app);

}  // namespace kq
