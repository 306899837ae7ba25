// Per-step playback of the 2D-animation slots (no 2D animation advances yet).
#include "anim2d/kqa_playback.h"

namespace kq {

void StepKqaAnimations(AppState&) {}

void UpdateKqaAnimations(AppState&) {}

}  // namespace kq
