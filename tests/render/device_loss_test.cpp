// A device lost in the middle of the demo movie, across its chain to the second movie: the steps
// go on while nothing is drawn or presented, the device is reset once it can be, and from then on
// every frame draws what a run that was never lost draws.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/startup.h"
#include "render/text_font.h"
#include "support/test_app.h"
#include "testing/losing_device.h"
#include "testing/recording_device.h"

namespace kq {
namespace {

uint64_t Hash(const void* data, size_t size, uint64_t seed = 1469598103934665603ull) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) seed = (seed ^ bytes[i]) * 1099511628211ull;
  return seed;
}

// A handle stands for what it holds: runs that made their objects in another order still match.
uint32_t TextureContent(const RecordingDevice& device, DeviceHandle handle) {
  const RecordingDevice::Texture* texture = device.FindTexture(handle);
  if (texture == nullptr) return 0;
  uint64_t h = Hash(&texture->width, sizeof texture->width);
  for (const auto& level : texture->levels) h = Hash(level.data(), level.size() * sizeof level[0], h);
  return static_cast<uint32_t>(h | 1);
}

uint32_t BufferContent(const RecordingDevice& device, DeviceHandle handle) {
  const RecordingDevice::Buffer* buffer = device.FindBuffer(handle);
  if (buffer == nullptr) return 0;
  return static_cast<uint32_t>(Hash(buffer->bytes.data(), buffer->bytes.size(), buffer->fvf) | 1);
}

bool IsGlyphAtlas(const TextFont& font, DeviceHandle texture) {
  for (const GlyphAtlas& atlas : font.atlases) {
    if (texture != 0 && atlas.texture == texture) return true;
  }
  return false;
}

int AtlasCount(const TextFont& font) {
  int count = 0;
  for (const GlyphAtlas& atlas : font.atlases) count += atlas.texture != 0 ? 1 : 0;
  return count;
}

// One line per draw of the recorded calls: what was drawn, from what, in which state. A reset
// makes the glyph atlases anew, so text draws from other places in them: those count only.
std::vector<std::string> Draws(const RecordingDevice& device, const TextFont& font) {
  std::vector<std::string> draws;
  for (const DeviceCall& call : device.Calls()) {
    if (call.op != DeviceOp::DrawPrimitive && call.op != DeviceOp::DrawIndexedPrimitive &&
        call.op != DeviceOp::DrawPrimitiveUP) {
      continue;
    }
    if (IsGlyphAtlas(font, call.state.texture)) {
      draws.push_back("text " + DescribeCall(call));
      continue;
    }
    DeviceState state = call.state;
    state.texture = TextureContent(device, state.texture);
    state.streamBuffer = BufferContent(device, state.streamBuffer);
    state.indexBuffer = BufferContent(device, state.indexBuffer);
    uint64_t h = Hash(&state, sizeof state);
    h = Hash(call.args, sizeof call.args, h);
    h = Hash(call.vertices.data(), call.vertices.size(), h);
    draws.push_back(DescribeCall(call) + " " + std::to_string(h));
  }
  return draws;
}

int Count(const RecordingDevice& device, DeviceOp op) { return static_cast<int>(device.CallsOf(op).size()); }

// The demo movie on a recording device behind a device that can be lost.
struct DemoRun {
  DemoRun() : recording(PresentParameters{640, 480, false}), device(recording), player(KQ_DEMO_DIR "/movie") {
    player->device = &device;
    EXPECT_TRUE(StartApplication(*player));
  }
  void Step() {
    recording.ClearCalls();
    RunStepBatch(*player, 1);
  }

  RecordingDevice recording;
  LosingDevice device;
  testing::TestApp player;
};

TEST(DeviceLoss, TheRunGoesOnWhileLostAndDrawsTheSameFramesAfterTheReset) {
  constexpr int LOSS_STEP = 150;    // the first movie ends at 180: the chain loads while lost
  constexpr int LOST_CHECKS = 60;   // frames the device stays lost before it can be reset
  DemoRun reference;
  DemoRun lossy;
  for (int step = 1; step < LOSS_STEP; ++step) {
    reference.Step();
    lossy.Step();
  }
  lossy.device.loseOnNextPresent = true;
  lossy.device.lostChecksBeforeReset = LOST_CHECKS;
  reference.Step();
  lossy.Step();
  ASSERT_TRUE(lossy.player->frame.deviceLost);
  const int resets = lossy.device.Resets();  // start-up's antialiasing choice resets too

  for (int i = 0; i < LOST_CHECKS; ++i) {
    reference.Step();
    lossy.Step();
    EXPECT_EQ(Count(lossy.recording, DeviceOp::BeginScene) + Count(lossy.recording, DeviceOp::Present), 0) << i;
  }
  EXPECT_EQ(lossy.player->stepCount, reference.player->stepCount);
  EXPECT_EQ(lossy.device.Resets(), resets);

  // Ready: this frame resets the device and draws nothing.
  reference.Step();
  lossy.Step();
  EXPECT_EQ(lossy.device.Resets(), resets + 1);
  EXPECT_FALSE(lossy.device.Lost());
  EXPECT_EQ(Count(lossy.recording, DeviceOp::BeginScene), 0);

  for (int i = 0; i < 90; ++i) {
    reference.Step();
    lossy.Step();
    ASSERT_FALSE(lossy.player->frame.deviceLost);
    ASSERT_EQ(Count(lossy.recording, DeviceOp::Present), 1) << i;
    std::vector<std::string> expected = Draws(reference.recording, *reference.player->textFont);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(Draws(lossy.recording, *lossy.player->textFont), expected) << "frame " << i << " after the reset";
  }
  EXPECT_EQ(lossy.recording.UnknownHandleUses(), 0);
  EXPECT_EQ(lossy.recording.LiveTextureCount() - AtlasCount(*lossy.player->textFont),
            reference.recording.LiveTextureCount() - AtlasCount(*reference.player->textFont));
  EXPECT_EQ(lossy.recording.LiveBufferCount(), reference.recording.LiveBufferCount());
  EXPECT_TRUE(lossy.player.shell.messages.empty());
}

}  // namespace
}  // namespace kq
