// Real-time movie playback: the per-step movie frame, its end (loop, chain or stop), stopping, and
// starting a movie from outside.
#pragma once

#include <cstdint>
#include <string_view>

namespace kq {

struct AppState;

// Loads a movie and plays it looped, as the start file or the menu's movie command does.
void StartMovieFromOutside(AppState& app, std::string_view fileName);
// Clears the loaded flag and the movie state, hides the 2D animations and frees the KQB and model
// slots. Images and music stay.
void StopMovie(AppState& app);
// One movie frame while a movie plays; called first by StepAnimations.
void StepMovie(AppState& app);
// Applies movie frame `frame`: the key search of every object, then each object's effect by kind.
void ApplyMovieFrame(AppState& app, int32_t frame);
// The motion frame tables of the 2D animation, KQB and model objects (after a movie file was read).
void BuildMotionFrameTables(AppState& app);
// Evaluates object `index` of the movie (nothing for an index outside the objects).
void EvaluateMovieObject(AppState& app, int index);

}  // namespace kq
