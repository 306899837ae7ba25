// Movie playback. KQV files are not read yet: loading sets only the player's mode values.
#include "movie/movie_player.h"

#include "app/app_state.h"

namespace kq {

void LoadMovie(AppState&, std::string_view) {}

void StartMovieFromOutside(AppState& app, std::string_view fileName) {
  LoadMovie(app, fileName);
  app.displayModeCode = 6;
  app.movieState = 1;
  app.movieLoop = true;
  app.runMode = 4;
}

void StopMovie(AppState&) {}
void StepMovie(AppState&) {}

}  // namespace kq
