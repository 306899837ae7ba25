// Presenting the back buffer into a window's framebuffer: the same picture, rows turned over (a
// window keeps its bottom row first), multisampled edges resolved as a read-back resolves them, to
// the byte, by the first frame's pass and by the later frames' one alike.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <vector>

#include "gl_fixture.h"

namespace kq::testing {
namespace {

// A framebuffer of the back buffer's size standing in for the window's.
struct WindowTarget {
  GLuint framebuffer = 0;
  GLuint colour = 0;
  WindowTarget() {
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GL_TEST_SIDE, GL_TEST_SIDE);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  }
  ~WindowTarget() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
  }
  // Rows from the bottom, as GL reads a window.
  std::vector<uint8_t> Read() const {
    std::vector<uint8_t> rgba(GL_TEST_SIDE * GL_TEST_SIDE * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, GL_TEST_SIDE, GL_TEST_SIDE, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }
};

TEST_F(GlDeviceTest, PresentingShowsTheBackBufferTurnedOverForTheWindow) {
  // Multisampled first: the device's first presentation takes another pass than the later ones.
  for (bool multisample : {true, false}) {
    SCOPED_TRACE(multisample ? "multisampled" : "single-sampled");
    ASSERT_TRUE(Device().Reset({GL_TEST_SIDE, GL_TEST_SIDE, multisample}));
    ASSERT_EQ(Device().Multisampled(), multisample);
    Device().Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
    ASSERT_TRUE(Device().BeginScene());
    // A slanted edge near the top (partly covered pixels when multisampled), a band at the bottom.
    DrawScreen(PrimitiveType::TriangleList, {Screen(0, 0, 0xFFFF0000u), Screen(64, 0, 0xFFFF0000u),
                                             Screen(0, 40, 0xFFFF0000u)});
    DrawScreenRect(0, 56, 64, 64, 0xFF0000FFu);
    Read();
    int blended = 0;
    for (int frame = 0; frame < 2; ++frame) {
      SCOPED_TRACE(frame == 0 ? "first frame" : "second frame");
      WindowTarget window;
      Device().BlitTo(window.framebuffer, GL_TEST_SIDE, GL_TEST_SIDE);
      std::vector<uint8_t> shown = window.Read();
      int different = 0;
      blended = 0;
      for (int y = 0; y < GL_TEST_SIDE; ++y) {
        for (int x = 0; x < GL_TEST_SIDE; ++x) {
          Rgba expected = Pixel(x, y);
          const uint8_t* got = &shown[((GL_TEST_SIDE - 1 - y) * GL_TEST_SIDE + x) * 4];
          if (!Near(Rgba{got[0], got[1], got[2], got[3]}, expected.r, expected.g, expected.b, 0)) different++;
          if (expected.r > 20 && expected.r < 230 && expected.b < 100) blended++;
        }
      }
      EXPECT_EQ(different, 0);
    }
    EXPECT_TRUE(Near(Pixel(4, 4), 255, 0, 0));    // the triangle is at the top
    EXPECT_TRUE(Near(Pixel(4, 60), 0, 0, 255));   // the band at the bottom
    if (multisample) {
      EXPECT_GT(blended, 10);  // the edge's pixels mix both colours
    }
  }
}

}  // namespace
}  // namespace kq::testing
