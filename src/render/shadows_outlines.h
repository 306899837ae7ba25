// The ground-shadow pass (drawn before the models) and the outline pass (drawn after them).
#pragma once

namespace kq {

struct AppState;

// Draws the ground shadows of the models that cast one.
void DrawGroundShadows(AppState& app);

// Draws the outlines of the models that have one.
void DrawOutlines(AppState& app);

}  // namespace kq
