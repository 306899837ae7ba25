// Frame clock rules.
#include "app/frame_clock.h"

#include <gtest/gtest.h>

namespace kq {
namespace {

TEST(FrameClock, StepBoundary) {
  FrameClock frame;
  frame.accumulatedMicroseconds = 16665;
  EXPECT_EQ(TakeSteps(frame), 0);
  frame.accumulatedMicroseconds = 16666;
  EXPECT_EQ(TakeSteps(frame), 1);
  EXPECT_EQ(frame.accumulatedMicroseconds, 0);
}

}  // namespace
}  // namespace kq
