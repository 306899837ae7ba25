// The default movie and the clearing of movie records.
#include "formats/movie.h"

#include "base/fixed_text.h"

namespace kq {

// Puts a movie into its default state, whether newly constructed or reused. The constructor passes
// itself to the reset, which clears the object table before it fills the first two slots, since
// the clearing would wipe them.
Movie::Movie() { ResetToDefaultMovie(*this); }

void ClearMovieObject(MovieObject& object) { object = MovieObject(); }

void ResetToDefaultMovie(Movie& movie) {
  movie.version = KQV_VERSION;
  CopyToField(movie.fileName, DEFAULT_MOVIE_NAME);
  movie.loaded = false;
  movie.frameCount = MAX_MOVIE_FRAMES;
  movie.currentFrame = 0;
  movie.playbackLength = MAX_MOVIE_FRAMES;
  // Unused slots are emptied too, so no keys or playback state of an earlier movie survive, and
  // the single keys set below start at frame 0.
  for (MovieObject& object : movie.objects) ClearMovieObject(object);
  movie.objectCount = 2;

  MovieObject& colour = movie.objects[0];
  colour.kind = MOVIE_COLOUR;
  colour.keyCount = 1;
  // Fills values[12] to values[15], the last four of the 16.
  for (int c = 0; c < 4; ++c) colour.keys[0].values[MOVIE_COLOUR_RGBA + c] = 255.0f;

  MovieObject& camera = movie.objects[1];
  camera.kind = MOVIE_CAMERA;
  camera.keyCount = 1;
  float* values = camera.keys[0].values;
  values[MOVIE_POSITION + 0] = 0.0f;
  values[MOVIE_POSITION + 1] = 15.0f;
  values[MOVIE_POSITION + 2] = -128.0f;
  values[MOVIE_TARGET + 0] = 0.0f;
  values[MOVIE_TARGET + 1] = 10.0f;
  values[MOVIE_TARGET + 2] = -5.0f;
  for (int i = 0; i < 2; ++i) {
    for (int32_t& flag : movie.objects[i].flags) flag = 1;
  }

  movie.musicFlag = 0;
  // Only the first byte is cleared, here and in the tables below; later bytes keep their old
  // contents.
  movie.musicName[0] = '\0';
  movie.musicFile[0] = '\0';
  movie.soundCount = 0;
  movie.subtitleCount = 0;
  for (int j = 0; j < MAX_MOVIE_SOUNDS; ++j) {
    movie.soundNames[j][0] = '\0';
    movie.soundFiles[j][0] = '\0';
  }
  for (auto& subtitle : movie.subtitles) subtitle[0] = '\0';
  movie.reserved = 0;
  movie.nextMovie[0] = '\0';
}

}  // namespace kq
