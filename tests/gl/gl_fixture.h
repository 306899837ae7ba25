// The fixture of the pixel tests: one offscreen context and GL device per test suite, a 64 x 64
// back buffer cleared before every test, and helpers to draw and read pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl/egl_context.h"
#include "gl/gl_device.h"

namespace kq::testing {

constexpr int GL_TEST_SIDE = 64;
constexpr uint32_t GL_TEST_BACKGROUND = 0xFF102030u;

struct Rgba {
  int r = 0;
  int g = 0;
  int b = 0;
  int a = 0;
};

// A test suite sharing one offscreen context, made before its first test; every test skips, saying
// why, where none can be had. `Base` is ::testing::Test or a ::testing::TestWithParam.
template <class Base = ::testing::Test>
class OffscreenContextTest : public Base {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    context_ = EglContext::Create(error);
    if (context_ == nullptr) skipReason_ = "no offscreen OpenGL context on this machine: " + error;
  }
  static void TearDownTestSuite() { context_.reset(); }
  void SetUp() override {
    if (context_ == nullptr) GTEST_SKIP() << skipReason_;
  }

  static inline std::unique_ptr<EglContext> context_;
  static inline std::string skipReason_;
};

class GlDeviceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  GlDevice& Device() { return *device_; }
  // Reads the back buffer; Pixel then answers from that copy (x right, y down).
  void Read();
  Rgba Pixel(int x, int y) const;
  bool IsBackground(int x, int y) const;
  // Pixels that differ from the background.
  int CountDrawn() const;

  // A screen vertex at pixel (x, y).
  static ScreenVertex Screen(float x, float y, uint32_t argb, float z = 0.0f, float u = 0.0f, float v = 0.0f);
  void DrawScreen(PrimitiveType type, const std::vector<ScreenVertex>& vertices);
  // The quad (x0, y0) - (x1, y1) as a clockwise fan with uv 0..u1, 0..v1.
  void DrawScreenRect(float x0, float y0, float x1, float y1, uint32_t argb, float z = 0.0f, float u1 = 1.0f,
                      float v1 = 1.0f);
  // A texture of one level.
  DeviceHandle MakeTexture(int width, int height, const std::vector<uint32_t>& argb);

 private:
  static std::unique_ptr<EglContext> context_;
  static std::unique_ptr<GlDevice> device_;
  static std::string skipReason_;
  std::vector<uint8_t> pixels_;
};

// Colour channels within `tolerance` of the expected ones.
::testing::AssertionResult Near(const Rgba& actual, int r, int g, int b, int tolerance = 1);

}  // namespace kq::testing
