// The 2D-animation pass: the parts of every playing KQA slot, drawn as screen quads.
#pragma once

namespace kq {

class GraphicsDevice;
struct KqaSlotTable;
struct ScreenScale;

// Chains the part matrices of the occupied 2D-animation slots and, with a device, draws their parts
// at the 2D scale (called by the frame render pass after the KQB pass).
void DrawKqaAnimations(GraphicsDevice* device, KqaSlotTable& kqa, const ScreenScale& scale);

}  // namespace kq
