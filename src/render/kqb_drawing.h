// The KQB pass: the flat bone models of the KQB slots, drawn as screen primitives.
#pragma once

namespace kq {

class GraphicsDevice;
struct KqbSlotTable;
struct ScreenScale;

// Draws the occupied KQB slots at the 2D scale (called by the frame render pass after the 3D passes).
void DrawKqbModels(GraphicsDevice& device, const KqbSlotTable& kqb, const ScreenScale& scale);

}  // namespace kq
