// Per-step playback of the eight 2D-animation slots.
#pragma once

namespace kq {

struct AppState;

// Moves every active 2D-animation slot on by one frame and locates its keys.
void StepKqaAnimations(AppState& app);
// The per-step update of the 2D animations, run after every slot kind has advanced.
void UpdateKqaAnimations(AppState& app);

}  // namespace kq
