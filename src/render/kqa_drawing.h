// The 2D-animation pass: the parts of every playing KQA slot, drawn as screen quads.
#pragma once

namespace kq {

struct AppState;

// Draws the occupied 2D-animation slots (called by the frame render pass after the KQB pass).
void DrawKqaAnimations(AppState& app);

}  // namespace kq
