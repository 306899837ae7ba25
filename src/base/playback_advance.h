// The one-step frame advance shared by every animated kind (model slots, KQB models, 2D animations).
#pragma once

#include <cstdint>

namespace kq {

// Adds one step to the accumulator and moves the frame on once per whole frame gathered. The hook
// runs after each increment and before the wrap, so on the wrapping step it sees frame == frameCount.
// Motions always loop: a frame outside 0..frameCount - 1 wraps to 0.
template <typename Hook>
void AdvancePlayback(int32_t& currentFrame, float& frameAccumulator, int32_t frameCount,
                     Hook&& perFrameHook) {
  frameAccumulator += 1.0f;
  while (frameAccumulator >= 1.0f) {
    frameAccumulator -= 1.0f;
    currentFrame += 1;
    perFrameHook();
    if (currentFrame < 0) currentFrame = 0;
    if (currentFrame >= frameCount) currentFrame = 0;
  }
}

}  // namespace kq
