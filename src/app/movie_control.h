// The movie as the application runs it: starting one from outside, the movie step with what it asks
// for carried out, and stopping.
#pragma once

#include <string_view>

#include "movie/movie_player.h"

namespace kq {

struct AppState;

// The movie step's view of the application: its tables, its values and the camera callback.
MovieStepContext MovieStepContextOf(AppState& app);

// Loads a movie and plays it looped, as the start file or the menu's movie command does.
void StartMovieFromOutside(AppState& app, std::string_view fileName);
// Clears the loaded flag and the movie state, hides the 2D animations and frees the KQB and model
// slots. Images and music stay.
void StopMovie(AppState& app);
// One movie frame while a movie plays, then what its end asks for: the next movie's load, the
// music started again, the frame clock restart. Called first by StepAnimations.
void StepMovie(AppState& app);

}  // namespace kq
