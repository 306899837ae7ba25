// The order in which animated objects advance within one step.
#include "animation/step_animations.h"

#include "app/app_state.h"
#include "movie/movie_player.h"

namespace kq {

void StepAnimations(AppState& app) {
  StepMovie(app);
  // 2D animations, KQB models and model slots advance here once they exist.
}

}  // namespace kq
