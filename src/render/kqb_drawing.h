// The KQB pass: the flat bone models of the KQB slots, drawn as screen primitives.
#pragma once

namespace kq {

class GraphicsDevice;
struct KqbSlotTable;
struct KqbTextureTable;
struct ScreenScale;

// Draws the occupied KQB slots with their device textures at the 2D scale (called by the frame
// render pass after the 3D passes).
void DrawKqbModels(GraphicsDevice& device, const KqbSlotTable& kqb, const KqbTextureTable& textures,
                   const ScreenScale& scale);

}  // namespace kq
