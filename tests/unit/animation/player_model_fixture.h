// The animation tests' model fixture on a whole player, for the tests that run its steps.
#pragma once

#include "app/app_state.h"
#include "model_fixture.h"
#include "support/test_app.h"

namespace kq::testing {

using PlayerModelFixture = ModelFixtureOn<TestApp>;

}  // namespace kq::testing
