// Starting, stepping and stopping the movie on the application's tables.
#include "app/movie_control.h"

#include "anim2d/kqa_slots.h"
#include "app/app_state.h"
#include "app/media_control.h"
#include "app/scene_camera.h"
#include "base/fixed_text.h"
#include "formats/kqb_reader.h"
#include "formats/movie.h"
#include "app/loading/kqb_loading.h"
#include "app/loading/movie_loading.h"
#include "scene/model_slots.h"

namespace kq {
namespace {

// Joins the movie player to the application: it hands the player the tables and a camera callback,
// then carries out what a step asks for. The callback gets the state back from an untyped pointer,
// so the context paired with it must be the AppState itself. Loading a movie also passes through
// StopMovie, which empties the slots before new resources go in.
void PlaceCamera(void* context, const Vec3& eye, const Vec3& target) {
  AppState& app = *static_cast<AppState*>(context);
  SetCameraEye(app, eye.x, eye.y, eye.z);
  SetCameraTarget(app, target.x, target.y, target.z);
}

}  // namespace

MovieStepContext MovieStepContextOf(AppState& app) {
  return MovieStepContext{
      *app.movie,          *app.models,   *app.kqb,       *app.kqa,      *app.sounds,        *app.mixer,
      {PlaceCamera, &app}, app.stepCount, app.movieState, app.movieLoop, app.displayModeCode};
}

void StartMovieFromOutside(AppState& app, std::string_view fileName) {
  LoadMovie(app, fileName);
  app.displayModeCode = 6;
  app.movieState = 1;
  // Set after LoadMovie, because a successful load switches looping off.
  app.movieLoop = true;
  app.runMode = RUN_MOVIE;
  RestartFrameClock(app.frame, *app.clock);
}

void StopMovie(AppState& app) {
  app.movie->loaded = false;
  app.movieState = 0;
  HideAllKqa(*app.kqa);
  FreeAllKqbSlots(app);
  FreeAllModelSlots(*app.models);
}

void StepMovie(AppState& app) {
  MovieStepContext context = MovieStepContextOf(app);
  MovieStepRequests requests = StepMovie(context);
  if (!requests.nextMovie.empty()) LoadMovie(app, requests.nextMovie);
  // Runs after the load above, so if both are requested the music file is read from the movie now
  // held.
  if (requests.restartMusic) StartMovieMusic(app, FieldText(app.movie->musicFile));
  if (requests.restartClock) RestartFrameClock(app.frame, *app.clock);
}

}  // namespace kq
