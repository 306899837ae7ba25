// The fixture of the drawing tests: a player in an empty folder drawing into a RecordingDevice of a
// chosen back-buffer size, set up as start-up sets up a device.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/display_control.h"
#include "display/display_device.h"
#include "render/screen_text.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "testing/recording_device.h"

namespace kq::testing {

class RenderTest : public ::testing::Test {
 protected:
  explicit RenderTest(int width = 640, int height = 480)
      : device(PresentParameters{width, height, false}), player(dir.Path()) {
    player->device = &device;
    player->backBufferWidth = width;
    player->backBufferHeight = height;
    player->skinningLevel = 6;
    InitialiseDisplayDevice(*player);
    CreateTextFont(*player, 1.0f);
  }

  AppState& App() { return *player; }

  // The calls of one operation, in order.
  std::vector<const DeviceCall*> Calls(DeviceOp op) const { return device.CallsOf(op); }

  TempDir dir;
  RecordingDevice device;
  TestApp player;
};

// Whether the face the text is drawn with exists on this machine.
bool TextFontAvailable(AppState& app);

}  // namespace kq::testing
