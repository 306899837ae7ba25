// The ground-shadow pass (drawn before the models) and the outline pass (drawn after them).
#pragma once

namespace kq {

class GraphicsDevice;
struct ModelDrawState;
struct ModelSlotTable;

// Draws the ground shadows of the models that cast one.
void DrawGroundShadows(GraphicsDevice& device, ModelDrawState& state, const ModelSlotTable& models);

// Draws the outlines of the models that have one.
void DrawOutlines(GraphicsDevice& device, ModelDrawState& state, const ModelSlotTable& models);

}  // namespace kq
