// Per-step playback and bending of the KQB (flat bone) models.
#pragma once

namespace kq {

struct AppState;

// Moves every KQB model on by one frame and locates its keys.
void AdvanceKqbModels(AppState& app);
// Evaluates the bones and bends the points of every active KQB model; works only on the step whose
// results are drawn.
void StepKqbModels(AppState& app);

}  // namespace kq
