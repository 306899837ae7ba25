// Movie subtitles: while a movie is loaded, each subtitle object shows the subtitle entry its
// current key names.
#include "render/movie_subtitles.h"

#include <string_view>

#include "formats/movie.h"
#include "movie/movie_keys.h"
#include "render/text_pass.h"

namespace kq {

void DrawMovieSubtitles(const TextTarget& target, const Movie& movie) {
  if (!movie.loaded) return;
  for (int i = 0; i < movie.objectCount; ++i) {
    const MovieObject& object = movie.objects[i];
    if (object.kind != MOVIE_SUBTITLE) continue;
    std::string_view text;
    if (!MovieSubtitleText(movie, object, text)) continue;
    DrawSubtitleText(target, text);
  }
}

}  // namespace kq
