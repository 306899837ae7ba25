// Real-time movies: loading, the per-step movie frame and stopping.
#pragma once

#include <string_view>

namespace kq {

struct AppState;

// Loads a KQV movie from the current directory.
void LoadMovie(AppState& app, std::string_view fileName);
// Loads a movie and plays it looped, as the start file or the menu's movie command does.
void StartMovieFromOutside(AppState& app, std::string_view fileName);
void StopMovie(AppState& app);
// One movie frame; called first by StepAnimations.
void StepMovie(AppState& app);

}  // namespace kq
