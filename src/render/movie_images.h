// The movie-image pass: the image objects of a playing movie, drawn as screen quads.
#pragma once

namespace kq {

struct AppState;

// Draws the image objects of the playing movie in object order (called only while a movie plays).
void DrawMovieImages(AppState& app);

}  // namespace kq
