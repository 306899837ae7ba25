// A device lost in the middle of the demo movie, in pixels on the GL device: after the wait and the
// reset, every frame is the picture a run that was never lost draws at the same step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/startup.h"
#include "gl/gl_device.h"
#include "gl_fixture.h"
#include "support/test_app.h"
#include "testing/losing_device.h"

namespace kq {
namespace {

constexpr int LOSS_STEP = 150;   // the chain to the second movie at 180 loads while lost
constexpr int LOST_CHECKS = 60;  // frames the device stays lost
constexpr int COMPARED_STEPS[] = {LOSS_STEP + LOST_CHECKS + 2, LOSS_STEP + LOST_CHECKS + 40, 300};

class DeviceLossPixelTest : public testing::OffscreenContextTest<> {
 protected:
  // The frames after the compared steps of the demo movie at 320 x 240; lost after LOSS_STEP when
  // `lose` is set.
  static std::vector<std::vector<uint8_t>> Frames(bool lose) {
    std::vector<std::vector<uint8_t>> frames;
    std::string error;
    std::unique_ptr<GlDevice> gl = GlDevice::Create({320, 240, true}, error);
    EXPECT_NE(gl, nullptr) << error;
    if (gl == nullptr) return frames;
    LosingDevice device(*gl);
    {
      testing::TestApp player(KQ_DEMO_DIR "/movie");
      player->device = &device;
      player->backBufferWidth = 320;
      player->backBufferHeight = 240;
      EXPECT_TRUE(StartApplication(*player));
      for (int step = 1; step <= COMPARED_STEPS[std::size(COMPARED_STEPS) - 1]; ++step) {
        if (lose && step == LOSS_STEP) {
          device.loseOnNextPresent = true;
          device.lostChecksBeforeReset = LOST_CHECKS;
        }
        RunStepBatch(*player, 1);
        for (int compared : COMPARED_STEPS) {
          if (step != compared) continue;
          EXPECT_FALSE(device.Lost()) << step;
          std::vector<uint8_t> rgba;
          EXPECT_TRUE(gl->ReadBackBuffer(rgba));
          frames.push_back(std::move(rgba));
        }
      }
      EXPECT_TRUE(player.shell.messages.empty());
      player->device = nullptr;
    }
    return frames;
  }

};


TEST_F(DeviceLossPixelTest, FramesAfterTheResetAreThoseOfARunNeverLost) {
  std::vector<std::vector<uint8_t>> expected = Frames(false);
  std::vector<std::vector<uint8_t>> recovered = Frames(true);
  ASSERT_EQ(expected.size(), std::size(COMPARED_STEPS));
  ASSERT_EQ(recovered.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_FALSE(expected[i].empty());
    EXPECT_TRUE(recovered[i] == expected[i]) << "the frame of step " << COMPARED_STEPS[i] << " differs";
  }
}

}  // namespace
}  // namespace kq
