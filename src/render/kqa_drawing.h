// The 2D-animation pass: the parts of every playing KQA slot, drawn as screen quads.
#pragma once

namespace kq {

struct AppState;

// Draws the playing 2D-animation slots from the part matrices the step built (called by the frame
// render pass after the KQB pass). Changes nothing in the slots.
void DrawKqaAnimations(AppState& app);

}  // namespace kq
