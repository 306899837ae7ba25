// One step of every animated object: the movie frame, then the 2D-animation, KQB and model slots,
// and on the drawn step the model slots' deformation and their buffers.
#pragma once

namespace kq {

struct AppState;

void StepAnimations(AppState& app);

// The drawn-frame stage of the model slots: per slot whose draw mode changed, its old buffers
// released, the new mode's structures built and its buffers made; then the rest and pose matrices;
// then per slot the world matrix and, for animated models, the deformation and the rewrite of its
// buffers.
void DeformModels(AppState& app);

}  // namespace kq
