// A device handed its general program from another context of the same share group: it asks for it
// only when the first scene begins, and draws with it what a device with its own program draws.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gl_fixture.h"

namespace kq::testing {
namespace {

class GeneralProgramSource : public OffscreenContextTest<> {
 protected:
  // The general program, built in a context that shares objects with the suite's one.
  static bool BuildShared(GlProgram& program) {
    std::string error;
    std::unique_ptr<EglContext> builder = EglContext::Create(error, context_.get());
    if (builder == nullptr) {
      ADD_FAILURE() << "no context sharing the suite's: " << error;
      return false;
    }
    bool built = BuildGlProgram(program, error);
    EXPECT_TRUE(built) << error;
    glFinish();
    builder.reset();
    return built && context_->MakeCurrent();
  }

  // A lit quad over half the back buffer of a new device, read back; the device is made with
  // `source` (no source: it builds its own program).
  static std::vector<uint8_t> DrawWith(GlDevice::GeneralProgramSource source, int* callsBeforeScene) {
    std::string error;
    std::unique_ptr<GlDevice> device =
        source ? GlDevice::Create({GL_TEST_SIDE, GL_TEST_SIDE, false}, error, std::move(source))
               : GlDevice::Create({GL_TEST_SIDE, GL_TEST_SIDE, false}, error);
    std::vector<uint8_t> rgba;
    if (device == nullptr) {
      ADD_FAILURE() << error;
      return rgba;
    }
    device->Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
    if (callsBeforeScene != nullptr) *callsBeforeScene = calls_;
    EXPECT_TRUE(device->BeginScene());
    const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    std::vector<ScreenVertex> quad(4);
    const float corners[4][2] = {{4, 4}, {40, 4}, {40, 30}, {4, 30}};
    for (int i = 0; i < 4; ++i) {
      quad[i].x = corners[i][0];
      quad[i].y = corners[i][1];
      quad[i].rhw = 1.0f;
      quad[i].diffuse = colours[i];
    }
    device->SetFVF(FVF_SCREEN_VERTEX);
    device->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, quad.data(), sizeof(ScreenVertex));
    device->EndScene();
    EXPECT_TRUE(device->ReadBackBuffer(rgba));
    return rgba;
  }

  static inline int calls_ = 0;
};

TEST_F(GeneralProgramSource, IsAskedAtTheFirstSceneAndDrawsAsTheDevicesOwnProgram) {
  const std::vector<uint8_t> own = DrawWith(nullptr, nullptr);
  ASSERT_FALSE(own.empty());
  GlProgram shared;
  ASSERT_TRUE(BuildShared(shared));
  calls_ = 0;
  int callsBeforeScene = -1;
  const std::vector<uint8_t> handed = DrawWith(
      [&shared](GlProgram& program) {
        ++calls_;
        program = shared;
        return true;
      },
      &callsBeforeScene);
  EXPECT_EQ(callsBeforeScene, 0);
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(handed, own);
  // The device took the program over and deleted it with itself (gone once no longer in use).
  GLint deleted = GL_FALSE;
  if (glIsProgram(shared.program) == GL_TRUE) glGetProgramiv(shared.program, GL_DELETE_STATUS, &deleted);
  else deleted = GL_TRUE;
  EXPECT_EQ(deleted, GL_TRUE);
}

TEST_F(GeneralProgramSource, WithoutAProgramTheDeviceBuildsItsOwn) {
  const std::vector<uint8_t> own = DrawWith(nullptr, nullptr);
  ASSERT_FALSE(own.empty());
  // The source has none, or says it has one but hands over no program object.
  for (const bool claims : {false, true}) {
    SCOPED_TRACE(claims ? "an empty program handed over" : "no program");
    calls_ = 0;
    const std::vector<uint8_t> built = DrawWith(
        [claims](GlProgram& program) {
          ++calls_;
          program = GlProgram{};
          return claims;
        },
        nullptr);
    EXPECT_EQ(calls_, 1);
    EXPECT_EQ(built, own);
  }
}

}  // namespace
}  // namespace kq::testing
