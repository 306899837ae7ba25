// Frame clock arithmetic.
#include "app/frame_clock.h"

namespace kq {

void RestartFrameClock(FrameClock& frame, Clock& clock) {
  frame.accumulatedMicroseconds = 0;
  frame.lastTimestamp = clock.NowMicroseconds();
}

void UpdateFrameClock(FrameClock& frame, Clock& clock) {
  uint64_t now = clock.NowMicroseconds();
  // Moving the old timestamp back makes the difference zero; the unsigned subtraction below would
  // otherwise give a huge value.
  if (frame.lastTimestamp > now) frame.lastTimestamp = now;  // the timer wrapped
  if (now > frame.lastTimestamp) {
    frame.accumulatedMicroseconds += static_cast<int64_t>(now - frame.lastTimestamp);
  }
  frame.lastTimestamp = clock.NowMicroseconds();
}

int TakeSteps(FrameClock& frame) {
  if (frame.accumulatedMicroseconds < STEP_MICROSECONDS) return 0;
  // With 50000 microseconds accumulated this gives 3 steps, and the 2 left over count towards the
  // next batch.
  int64_t steps = frame.accumulatedMicroseconds / STEP_MICROSECONDS;
  frame.accumulatedMicroseconds -= steps * STEP_MICROSECONDS;
  return static_cast<int>(steps);
}

void AdvanceFadeLevel(FrameClock& frame) {
  // From 0 at 0.03 a call, the 34th call passes 1, is clamped and stops the fade.
  frame.fadeLevel += frame.fadeDelta;
  if (frame.fadeLevel < 0.0f) {
    frame.fadeLevel = 0.0f;
    frame.fadeDelta = 0.0f;
  } else if (frame.fadeLevel > 1.0f) {
    frame.fadeLevel = 1.0f;
    frame.fadeDelta = 0.0f;
  }
}

}  // namespace kq
