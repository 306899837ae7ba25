// The movie-image pass: the image objects of a playing movie, drawn as screen quads.
#pragma once

namespace kq {

class GraphicsDevice;
struct ImageTable;
struct ImageTextureTable;
struct Movie;
struct ScreenScale;

// Draws the image objects of the playing movie in object order, from the values the movie step
// evaluated, each with the image slot of its number and that image's device texture, at the 2D scale
// (called only while a movie plays).
void DrawMovieImages(GraphicsDevice& device, const ScreenScale& scale, const ImageTable& images,
                     const ImageTextureTable& textures, const Movie& movie);

}  // namespace kq
