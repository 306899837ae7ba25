// Frame clock: step cutting, timer wrap-around, restart and the fade.
#include "app/frame_clock.h"

#include <gtest/gtest.h>

namespace kq {
namespace {

// Checks how elapsed time becomes steps. UpdateFrameClock adds the time since lastTimestamp to
// accumulatedMicroseconds, TakeSteps cuts that into steps of 16666 and leaves the rest, and
// RestartFrameClock drops what is pending. The fade is separate: AdvanceFadeLevel adds fadeDelta
// to fadeLevel once per call until it reaches an end.
TEST(FrameClock, CutsWholeStepsAndKeepsTheRemainder) {
  struct Case {
    int64_t accumulated;
    int steps;
    int64_t remainder;
  } cases[] = {
      {16665, 0, 16665},        // 16.665 ms: no step
      {16666, 1, 0},            // 16.666 ms: one step, nothing left
      {33331, 1, 16665},
      {1000000, 60, 40},        // a 1-second stall: 60 steps, 0.04 ms left
      {10000000, 600, 400},     // no upper bound on the batch
  };
  for (const Case& c : cases) {
    FrameClock frame;
    frame.accumulatedMicroseconds = c.accumulated;
    EXPECT_EQ(TakeSteps(frame), c.steps) << c.accumulated;
    EXPECT_EQ(frame.accumulatedMicroseconds, c.remainder) << c.accumulated;
  }
}

TEST(FrameClock, AccumulatesElapsedTimeAndIgnoresAWrappedTimer) {
  VirtualClock clock;
  clock.Set(5000000);
  FrameClock frame;
  RestartFrameClock(frame, clock);
  clock.Advance(20000);
  UpdateFrameClock(frame, clock);
  EXPECT_EQ(frame.accumulatedMicroseconds, 20000);

  clock.Set(1000);  // the timer wrapped around
  // The timer goes back from 5020000 to 1000. Nothing is added, but lastTimestamp still moves, so
  // the next 16666 count in full: 20000 + 16666 = 36666.
  UpdateFrameClock(frame, clock);
  EXPECT_EQ(frame.accumulatedMicroseconds, 20000);
  EXPECT_EQ(frame.lastTimestamp, 1000u);
  clock.Advance(16666);
  UpdateFrameClock(frame, clock);
  EXPECT_EQ(frame.accumulatedMicroseconds, 36666);
}

TEST(FrameClock, RestartDiscardsAccumulatedTime) {
  VirtualClock clock;
  FrameClock frame;
  clock.Advance(3000000);
  UpdateFrameClock(frame, clock);
  ASSERT_GT(frame.accumulatedMicroseconds, 0);
  RestartFrameClock(frame, clock);
  EXPECT_EQ(frame.accumulatedMicroseconds, 0);
  // The clock has not moved since the restart, so a step here would mean that the restart left
  // lastTimestamp behind.
  UpdateFrameClock(frame, clock);
  EXPECT_EQ(TakeSteps(frame), 0);
}

TEST(FrameClock, FadeReachesOneOnStep34AndStops) {
  FrameClock frame;
  // At the default 0.03 per step, 33 steps give about 0.99; the 34th would pass 1 and is clamped.
  for (int step = 1; step <= 33; ++step) {
    AdvanceFadeLevel(frame);
    ASSERT_LT(frame.fadeLevel, 1.0f) << step;
  }
  AdvanceFadeLevel(frame);
  EXPECT_EQ(frame.fadeLevel, 1.0f);
  EXPECT_EQ(frame.fadeDelta, 0.0f);

  FrameClock fadingOut;
  fadingOut.fadeLevel = 0.01f;
  fadingOut.fadeDelta = -0.03f;
  // 0.01 - 0.03 falls below zero, so the level is clamped to 0 and the delta is cleared.
  AdvanceFadeLevel(fadingOut);
  EXPECT_EQ(fadingOut.fadeLevel, 0.0f);
  EXPECT_EQ(fadingOut.fadeDelta, 0.0f);
}

}  // namespace
}  // namespace kq
