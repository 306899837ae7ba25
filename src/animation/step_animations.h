// One step of every animated object: the movie frame, then the 2D-animation, KQB and model slots.
#pragma once

namespace kq {

struct AppState;

void StepAnimations(AppState& app);

}  // namespace kq
