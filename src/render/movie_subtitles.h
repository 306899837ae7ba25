// The subtitles of the playing movie, drawn by the text pass after the script's texts.
#pragma once

namespace kq {

struct Movie;
struct TextTarget;

// Draws the subtitle objects of `movie` when it is loaded (each with DrawSubtitleText), in object
// order.
void DrawMovieSubtitles(const TextTarget& target, const Movie& movie);

}  // namespace kq
