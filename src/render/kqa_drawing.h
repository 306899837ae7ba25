// The 2D-animation pass: the parts of every playing KQA slot, drawn as screen quads.
#pragma once

namespace kq {

class GraphicsDevice;
struct KqaSlotTable;
struct ScreenScale;

// Draws the playing 2D-animation slots from the part matrices the step built, at the 2D scale
// (called by the frame render pass after the KQB pass). Changes nothing in the slots.
void DrawKqaAnimations(GraphicsDevice& device, const KqaSlotTable& kqa, const ScreenScale& scale);

}  // namespace kq
