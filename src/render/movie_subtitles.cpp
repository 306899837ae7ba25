// Movie subtitles: while a movie is loaded, each subtitle object shows the subtitle entry its
// current key names.
#include "render/movie_subtitles.h"

#include <string_view>

#include "app/app_state.h"
#include "formats/movie.h"
#include "movie/movie_keys.h"
#include "render/text_pass.h"

namespace kq {

void DrawMovieSubtitles(AppState& app) {
  const Movie& movie = *app.movie;
  if (!movie.loaded) return;
  for (int i = 0; i < movie.objectCount; ++i) {
    const MovieObject& object = movie.objects[i];
    if (object.kind != MOVIE_SUBTITLE) continue;
    std::string_view text;
    if (!MovieSubtitleText(movie, object, text)) continue;
    DrawSubtitleText(app, text);
  }
}

}  // namespace kq
