// The pixel-test fixture.
#include "gl_fixture.h"

#include <cstdlib>

namespace kq::testing {

// The context, device and skip reason are static: made once per suite and shared by its tests,
// with SetUp resetting the device before each one. A test draws into the scene SetUp opened, calls
// Read to copy the back buffer into `pixels_`, then checks that copy, so later draws stay unseen
// until the next Read.
std::unique_ptr<EglContext> GlDeviceTest::context_;
std::unique_ptr<GlDevice> GlDeviceTest::device_;
std::string GlDeviceTest::skipReason_;

void GlDeviceTest::SetUpTestSuite() {
  std::string error;
  context_ = EglContext::Create(error);
  // A failure here or below leaves `device_` null, which SetUp turns into a skip with this reason.
  if (context_ == nullptr) {
    skipReason_ = "no offscreen OpenGL context on this machine: " + error;
    return;
  }
  device_ = GlDevice::Create({GL_TEST_SIDE, GL_TEST_SIDE, false}, error);
  if (device_ == nullptr) skipReason_ = "the GL device could not be made: " + error;
}

void GlDeviceTest::TearDownTestSuite() {
  // The device goes first because deleting its GL objects needs the context.
  device_.reset();
  context_.reset();
}

void GlDeviceTest::SetUp() {
  if (device_ == nullptr) GTEST_SKIP() << skipReason_;
  ASSERT_TRUE(device_->Reset({GL_TEST_SIDE, GL_TEST_SIDE, false}));
  device_->Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
  ASSERT_TRUE(device_->BeginScene());
}

void GlDeviceTest::Read() {
  device_->EndScene();
  // A failed assertion returns from Read alone: the scene stays closed and the calling test
  // carries on.
  ASSERT_TRUE(device_->ReadBackBuffer(pixels_));
  ASSERT_EQ(pixels_.size(),
            static_cast<size_t>(device_->BackBufferWidth()) * device_->BackBufferHeight() * 4);
  device_->BeginScene();
}

Rgba GlDeviceTest::Pixel(int x, int y) const {
  const int width = device_->BackBufferWidth();
  const int height = device_->BackBufferHeight();
  // No real colour has -1 channels, so such a pixel never passes for background, and CountDrawn
  // before a Read counts every pixel.
  if (x < 0 || y < 0 || x >= width || y >= height || pixels_.empty()) return {-1, -1, -1, -1};
  // Four bytes a pixel, row after row: at width 64, pixel (8, 16) starts at byte (16 * 64 + 8) * 4
  // = 4128.
  const uint8_t* at = pixels_.data() + (static_cast<size_t>(y) * width + x) * 4;
  return {at[0], at[1], at[2], at[3]};
}

bool GlDeviceTest::IsBackground(int x, int y) const {
  Rgba p = Pixel(x, y);
  // These are the channels of GL_TEST_BACKGROUND and must change with it; a shape drawn in this
  // colour counts as not drawn.
  return p.r == 0x10 && p.g == 0x20 && p.b == 0x30;
}

int GlDeviceTest::CountDrawn() const {
  int count = 0;
  for (int y = 0; y < device_->BackBufferHeight(); ++y) {
    for (int x = 0; x < device_->BackBufferWidth(); ++x) count += IsBackground(x, y) ? 0 : 1;
  }
  return count;
}

ScreenVertex GlDeviceTest::Screen(float x, float y, uint32_t argb, float z, float u, float v) {
  ScreenVertex vertex;
  vertex.x = x;
  vertex.y = y;
  vertex.z = z;
  vertex.rhw = 1.0f;
  vertex.diffuse = argb;
  vertex.u = u;
  vertex.v = v;
  return vertex;
}

void GlDeviceTest::DrawScreen(PrimitiveType type, const std::vector<ScreenVertex>& vertices) {
  uint32_t count = static_cast<uint32_t>(vertices.size());
  // Seven list vertices give 2 triangles, the odd one dropped; four fan vertices also give 2. A
  // fan needs at least three, as the subtraction is unsigned.
  uint32_t primitives = type == PrimitiveType::TriangleList  ? count / 3
                        : type == PrimitiveType::TriangleFan ? count - 2
                        : type == PrimitiveType::LineList    ? count / 2
                                                             : count;
  device_->SetFVF(FVF_SCREEN_VERTEX);
  device_->DrawPrimitiveUP(type, primitives, vertices.data(), sizeof(ScreenVertex));
}

void GlDeviceTest::DrawScreenRect(float x0, float y0, float x1, float y1, uint32_t argb, float z, float u1,
                                  float v1) {
  // The corners go round the edge, so the fan's two triangles share the diagonal from the first
  // corner.
  DrawScreen(PrimitiveType::TriangleFan,
             {Screen(x0, y0, argb, z, 0.0f, 0.0f), Screen(x1, y0, argb, z, u1, 0.0f),
              Screen(x1, y1, argb, z, u1, v1), Screen(x0, y1, argb, z, 0.0f, v1)});
}

DeviceHandle GlDeviceTest::MakeTexture(int width, int height, const std::vector<uint32_t>& argb) {
  // `argb` must hold at least width * height values, because only its pointer is passed on.
  TexturePixels level{width, height, argb.data()};
  return device_->CreateTexture(&level, 1);
}

::testing::AssertionResult Near(const Rgba& actual, int r, int g, int b, int tolerance) {
  // Alpha is not compared, and a difference equal to the tolerance passes.
  if (std::abs(actual.r - r) <= tolerance && std::abs(actual.g - g) <= tolerance &&
      std::abs(actual.b - b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b << "), expected (" << r << ", " << g
         << ", " << b << ") within " << tolerance;
}

}  // namespace kq::testing
