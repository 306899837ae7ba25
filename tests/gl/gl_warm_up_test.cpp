// The driver warm-up on a thread of its own leaves the device's context and picture alone.
#include <gtest/gtest.h>

#include <epoxy/egl.h>

#include <thread>

#include "gl/gl_warm_up.h"
#include "gl_fixture.h"

namespace kq::testing {
namespace {

class GlWarmUp : public GlDeviceTest {};

TEST_F(GlWarmUp, OnItsOwnThreadItChangesNothingTheDeviceDraws) {
  DrawScreenRect(8, 8, 40, 40, 0xFFC08040u);
  Read();
  const Rgba before = Pixel(20, 20);
  const int drawnBefore = CountDrawn();
  const EGLContext current = eglGetCurrentContext();
  std::thread warmer(WarmUpGlDriver);
  warmer.join();
  EXPECT_EQ(eglGetCurrentContext(), current);
  Read();
  EXPECT_TRUE(Near(Pixel(20, 20), before.r, before.g, before.b, 0));
  EXPECT_EQ(CountDrawn(), drawnBefore);
  DrawScreenRect(44, 44, 60, 60, 0xFF20C040u);
  Read();
  EXPECT_TRUE(Near(Pixel(50, 50), 0x20, 0xC0, 0x40));
}

}  // namespace
}  // namespace kq::testing
