// The ground-shadow pass (drawn before the models) and the outline pass (drawn after them).
#pragma once

namespace kq {

class GraphicsDevice;
struct ModelPassInputs;

// Draws the ground shadows of the models that cast one.
void DrawGroundShadows(GraphicsDevice& device, const ModelPassInputs& in);

// Draws the outlines of the models that have one.
void DrawOutlines(GraphicsDevice& device, const ModelPassInputs& in);

}  // namespace kq
