// The model-drawing fixture on a whole player, for the tests that load files or run the drawn-frame
// stage of the animation.
#pragma once

#include "app/app_state.h"
#include "app/step_animations.h"
#include "model_draw_fixture.h"
#include "support/test_app.h"

namespace kq::testing {

class PlayerModelDrawFixture : public ModelDrawFixtureOn<TestApp> {
 protected:
  // The drawn-frame stage of the animation: buffers of a changed draw mode, matrices, deformation.
  void Deform() { DeformModels(*app); }
};

}  // namespace kq::testing
