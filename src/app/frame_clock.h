// The fixed-step frame clock: real time accumulates and is cut into steps of exactly 16.666 ms.
// Time is kept in integer microseconds, so the step length is exact.
#pragma once

#include <cstdint>

#include "base/clock.h"

namespace kq {

constexpr int64_t STEP_MICROSECONDS = 16666;
constexpr float FADE_DELTA_START = 0.03f;

struct FrameClock {
  int64_t accumulatedMicroseconds = 0;
  uint64_t lastTimestamp = 0;
  int32_t stepsRemaining = 0;  // steps of the batch still to run after the current one
  float fadeLevel = 0.0f;
  float fadeDelta = FADE_DELTA_START;
  int pauseCount = 0;  // the loop runs steps only while this is 0
  bool minimised = false;
  bool deviceLost = false;
};

inline bool IsActive(const FrameClock& frame) { return frame.pauseCount == 0; }

// Accumulated time to 0, last timestamp to now.
void RestartFrameClock(FrameClock& frame, Clock& clock);

// Adds the time since the last update (none when the timer went backwards).
void UpdateFrameClock(FrameClock& frame, Clock& clock);

// Cuts whole steps off the accumulated time and returns how many; the remainder stays.
int TakeSteps(FrameClock& frame);

// Adds the delta to the fade level, clamping to 0..1 and stopping the fade there.
void AdvanceFadeLevel(FrameClock& frame);

}  // namespace kq
