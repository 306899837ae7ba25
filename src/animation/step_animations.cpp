// The order in which animated objects advance within one step.
#include "animation/step_animations.h"

#include "anim2d/kqa_playback.h"
#include "animation/bone_deformation.h"
#include "animation/kqb_animation.h"
#include "animation/motion_playback.h"
#include "app/app_state.h"
#include "app/movie_control.h"

namespace kq {

void StepAnimations(AppState& app) {
  // Nothing advances while a video clip covers the scene.
  if (app.videoPlaying) return;
  StepMovie(app);
  StepKqaAnimations(*app.kqa);
  AdvanceKqbModels(app);
  AdvanceModelSlots(app);
  UpdateKqaAnimations(*app.kqa);
  StepKqbModels(app);
  // Poses and meshes are evaluated only for the step whose results are drawn; catch-up steps
  // just count frames.
  if (app.frame.stepsRemaining == 0) DeformModels(app);
}

}  // namespace kq
