// KQB model playback and bending (no KQB model advances yet).
#include "animation/kqb_animation.h"

namespace kq {

void AdvanceKqbModels(AppState&) {}

void StepKqbModels(AppState&) {}

}  // namespace kq
