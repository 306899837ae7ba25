// The KQB pass: the flat bone models of the KQB slots, drawn as screen primitives.
#pragma once

namespace kq {

struct AppState;

// Draws the occupied KQB slots (called by the frame render pass after the 3D passes).
void DrawKqbModels(AppState& app);

}  // namespace kq
