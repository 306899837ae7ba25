// The display device logic and the frame function on the recording device: loss and recovery,
// resets on size and antialiasing changes, a device made after start-up, and the error messages.
#include "display/display_device.h"

#include <gmock/gmock.h>

#include "app/display_control.h"
#include "app/frame.h"
#include "app/main_loop.h"
#include "app/scene_camera.h"
#include "app/startup.h"
#include "display/display_state.h"
#include "display/frame_presentation.h"
#include "render_fixture.h"

namespace kq {
namespace {

using DisplayDeviceTest = testing::RenderTest;

// The cast to int lets counts be compared with plain int values without mixing signed and
// unsigned.
int Count(const RecordingDevice& device, DeviceOp op) { return static_cast<int>(device.CallsOf(op).size()); }

// The device side alone, on the display's own values: a loss that presenting reports, the checks
// while it lasts, the reset with the display's parameters, and drawing again.
TEST(DisplayDeviceOnItsOwn, LossIsCheckedAndTheResetUsesTheDisplaysParameters) {
  // The device starts at 640x480 without multisampling, unlike the display's values below, so the
  // arguments of the reset can only come from the DisplayState.
  RecordingDevice device(PresentParameters{640, 480, false});
  bool lost = false;
  EXPECT_EQ(CheckLostDevice(device, lost), LostDeviceCheck::Draw);
  EXPECT_TRUE(device.CallsOf(DeviceOp::TestCooperativeLevel).empty());  // not lost: not asked

  device.loseOnNextPresent = true;
  // One check still answers "lost", the next "can be reset": hence Skip, then Reset.
  device.lostChecksBeforeReset = 1;
  PresentBackBuffer(device, lost);
  EXPECT_TRUE(lost);
  EXPECT_EQ(CheckLostDevice(device, lost), LostDeviceCheck::Skip);
  EXPECT_EQ(CheckLostDevice(device, lost), LostDeviceCheck::Reset);
  // The Reset answer leaves the flag set, and so does ResetDevice, which isn't given it. Only a
  // later check that finds the device usable clears it and returns Draw.
  EXPECT_TRUE(lost);

  DisplayState display;
  display.width = 800;
  display.height = 600;
  display.multisample = true;
  ASSERT_TRUE(ResetDevice(device, display));
  const DeviceCall* reset = device.CallsOf(DeviceOp::Reset).back();
  EXPECT_EQ(reset->args[0], 800);
  EXPECT_EQ(reset->args[1], 600);
  EXPECT_EQ(reset->args[2], 1);
  // Both start at a value the device doesn't have, so the test notices if either one is left
  // unwritten.
  int width = 1;
  int height = 1;
  ReadBackBufferSize(device, width, height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  EXPECT_TRUE(BackBufferHasSize(device, 800, 600));
  EXPECT_FALSE(BackBufferHasSize(device, 800, 480));

  EXPECT_EQ(CheckLostDevice(device, lost), LostDeviceCheck::Draw);
  EXPECT_FALSE(lost);
  device.failReset = true;
  EXPECT_FALSE(ResetDevice(device, display));
}

// Which errors close the window, and the note only the reference kind adds.
TEST(DisplayDeviceOnItsOwn, ErrorTextsAndFatality) {
  const std::string note = "\n\nSwitching to the reference rasterizer,";
  EXPECT_EQ(DeviceErrorText(DEVICE_ERROR_OUT_OF_MEMORY, DEVICE_ERROR_WARNING), "Not enough memory.");
  EXPECT_EQ(DeviceErrorText(DEVICE_ERROR_OUT_OF_MEMORY, DEVICE_ERROR_FATAL), "Not enough memory.");
  // Searching backwards from position 0 can only match at the very start, so a result of 0 means
  // the text begins with the message and the note. Whatever follows the note is not compared here.
  EXPECT_EQ(DeviceErrorText(DEVICE_ERROR_OUT_OF_MEMORY, DEVICE_ERROR_REFERENCE)
                .rfind("Not enough memory." + note, 0),
            0u);
  struct Case {
    uint32_t code;
    int kind;
    bool fatal;
  };
  // For running out of memory the kind decides; an internal driver error is fatal even when
  // reported as a warning.
  const Case cases[] = {
      {DEVICE_ERROR_OUT_OF_MEMORY, DEVICE_ERROR_WARNING, false},
      {DEVICE_ERROR_OUT_OF_MEMORY, DEVICE_ERROR_REFERENCE, false},
      {DEVICE_ERROR_OUT_OF_MEMORY, DEVICE_ERROR_FATAL, true},
      {DEVICE_ERROR_DRIVER_INTERNAL, DEVICE_ERROR_WARNING, true},
      {DEVICE_ERROR_DRIVER_INTERNAL, DEVICE_ERROR_REFERENCE, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsFatalDeviceError(c.code, c.kind), c.fatal) << c.code << " " << c.kind;
}

// Walks through the whole cycle: the frame that loses the device, two frames that skip drawing,
// one that only resets, and one that draws again. The call log is cleared between the stages so
// that each count belongs to one of them.
TEST_F(DisplayDeviceTest, LostDeviceStopsDrawingUntilItIsReset) {
  device.loseOnNextPresent = true;
  device.lostChecksBeforeReset = 2;
  PresentFrame(App());
  EXPECT_TRUE(App().frame.deviceLost);

  // Still lost: the steps run, but nothing is drawn or presented.
  device.ClearCalls();
  uint64_t steps = App().stepCount;
  // Each batch runs one step and then one frame, and each frame asks the device once. That uses up
  // both lost checks, so the PresentFrame below is the first to be told to reset.
  for (int i = 0; i < 2; ++i) RunStepBatch(App(), 1);
  EXPECT_EQ(App().stepCount, steps + 2);
  EXPECT_EQ(Count(device, DeviceOp::TestCooperativeLevel), 2);
  EXPECT_EQ(Count(device, DeviceOp::BeginScene) + Count(device, DeviceOp::Present), 0);

  // Ready to reset: the frame function resets the device, sets it up again and draws nothing yet.
  device.ClearCalls();
  PresentFrame(App());
  EXPECT_EQ(Count(device, DeviceOp::Reset), 1);
  EXPECT_EQ(Count(device, DeviceOp::Clear), 0);
  EXPECT_EQ(Count(device, DeviceOp::Present), 0);
  // A Direct3D reset discards the transforms along with the other device state, so the projection
  // has to be sent again before the next draw.
  bool projection = false;
  for (const DeviceCall* call : device.CallsOf(DeviceOp::SetTransform)) {
    projection = projection || call->key == static_cast<uint32_t>(TransformKind::Projection);
  }
  EXPECT_TRUE(projection);

  // The next frame finds it usable again and draws.
  device.ClearCalls();
  PresentFrame(App());
  // The flag falls in this frame and not in the one that reset the device, because the check at
  // the start of a frame is what clears it.
  EXPECT_FALSE(App().frame.deviceLost);
  EXPECT_EQ(Count(device, DeviceOp::Clear), 1);
  EXPECT_EQ(Count(device, DeviceOp::EndScene), 1);
  EXPECT_EQ(Count(device, DeviceOp::Present), 1);
  EXPECT_TRUE(player.shell.messages.empty());
}

TEST_F(DisplayDeviceTest, FailedResetIsFatalAndShownOnce) {
  App().title = " demo";
  device.loseOnNextPresent = true;
  PresentFrame(App());
  // The first frame only marks the device as lost. The failure is armed before the second, which
  // tries the reset and turns its failure into the fatal message.
  device.failReset = true;
  PresentFrame(App());
  ASSERT_EQ(player.shell.messages.size(), 1u);
  EXPECT_EQ(player.shell.messages[0], "Could not reset the Direct3D device.");
  EXPECT_EQ(player.shell.captions[0], " demo");
  EXPECT_EQ(player.shell.icons[0], MessageKind::Error);
  EXPECT_TRUE(App().display.fatalError);
  EXPECT_TRUE(App().quit);
  // Once a fatal error has been shown, neither another frame nor a separate warning opens a second
  // message box.
  PresentFrame(App());
  ShowDeviceError(App(), DEVICE_ERROR_OUT_OF_MEMORY, DEVICE_ERROR_WARNING);
  EXPECT_EQ(player.shell.messages.size(), 1u);
}

TEST_F(DisplayDeviceTest, SizeChangeResetsTheBackBufferAndReappliesProjectionAndView) {
  SetCameraEye(App(), 0.0f, 5.0f, -20.0f);
  Matrix4 view = App().scene.view;
  device.ClearCalls();
  FitToClientArea(App(), 800, 600);
  auto resets = device.CallsOf(DeviceOp::Reset);
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0]->args[0], 800);
  EXPECT_EQ(resets[0]->args[1], 600);
  EXPECT_EQ(App().backBufferWidth, 800);
  EXPECT_EQ(App().backBufferHeight, 600);
  // The 2D text scale is the back buffer width over 640: 800 / 640 = 1.25.
  EXPECT_FLOAT_EQ(App().text.scale2dX, 1.25f);
  const DeviceState& state = device.State();
  EXPECT_FLOAT_EQ(state.Get(TransformKind::Projection).m[0][0], App().scene.projection.m[0][0]);
  EXPECT_FLOAT_EQ(state.Get(TransformKind::View).m[3][1], view.m[3][1]);

  device.ClearCalls();
  FitToClientArea(App(), 800, 600);  // unchanged: no reset
  FitToClientArea(App(), 0, 600);    // not a size
  EXPECT_EQ(Count(device, DeviceOp::Reset), 0);
}

TEST_F(DisplayDeviceTest, AntialiasingChoiceFollowsTheCapabilityLevel) {
  struct Case {
    int level;
    bool wish;
    bool antialiasing;
    int resets;
  };
  // At level 6 the wish is granted and costs one reset. Without the wish the setting is already
  // off, so nothing is reset. At level 0 the wish is refused, again without a reset.
  const Case cases[] = {{6, true, true, 1}, {6, false, false, 0}, {0, true, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Puts every case at the same start, with antialiasing off. A reset this causes is cleared
    // from the log before counting.
    ChooseAntialiasing(App(), false);
    device.ClearCalls();
    App().skinningLevel = c.level;
    ChooseAntialiasing(App(), c.wish);
    EXPECT_EQ(App().antialiasing, c.antialiasing);
    auto resets = device.CallsOf(DeviceOp::Reset);
    ASSERT_EQ(static_cast<int>(resets.size()), c.resets);
    if (c.resets > 0) {
      EXPECT_EQ(resets[0]->args[2], 1);
    }
  }
}

TEST_F(DisplayDeviceTest, ErrorKindsAndMessages) {
  ShowDeviceError(App(), DEVICE_ERROR_NO_HARDWARE_DEVICE, DEVICE_ERROR_REFERENCE);
  // A code without a text of its own gets the generic message.
  ShowDeviceError(App(), 0x12345678u, DEVICE_ERROR_WARNING);
  // Neither the reference kind nor a warning ends the player; only the driver error that follows
  // sets quit.
  EXPECT_FALSE(App().quit);
  ShowDeviceError(App(), DEVICE_ERROR_DRIVER_INTERNAL, DEVICE_ERROR_WARNING);  // always fatal
  EXPECT_TRUE(App().quit);
  ASSERT_EQ(player.shell.messages.size(), 3u);
  EXPECT_EQ(player.shell.messages[0],
            "No hardware-accelerated Direct3D devices\nwere found.\n\nSwitching to the reference "
            "rasterizer,\na software device that implements the entire\nDirect3D feature set, but runs very "
            "slowly.");
  EXPECT_EQ(player.shell.messages[1],
            "Generic application error. Enable\ndebug output for detailed information.");
  EXPECT_EQ(player.shell.messages[2], "A serious problem occured inside the display driver.");
  // Warnings for what the player goes on after; the error icon for what ends it.
  EXPECT_THAT(player.shell.icons,
              ::testing::ElementsAre(MessageKind::Warning, MessageKind::Warning, MessageKind::Error));
  EXPECT_STREQ(DeviceErrorMessage(DEVICE_ERROR_NO_COMPATIBLE_DEVICES),
               "ビデオカードが、DirectX 9 に対応していない可能性があります。\n使用できる Direct3D "
               "デバイスが、見つかりませんでした。");
  EXPECT_STREQ(DeviceErrorMessage(0x80070002u), "Could not load required media.");
}

TEST(DisplayStartTest, DeviceMadeAfterStartUpIsSetUpBeforeItsFirstFrame) {
  testing::TempDir dir;
  testing::TestApp player(dir.Path());
  // Start-up succeeds with no device at all, and the antialiasing choice is already made by then.
  ASSERT_TRUE(StartApplication(*player));
  EXPECT_TRUE(player->antialiasing);

  // A window's device arrives with its own size.
  RecordingDevice device(PresentParameters{1024, 768, true});
  player->device = &device;
  // The frame notices the new device and takes over its size before drawing: 1024 / 640 gives the
  // text scale 1.6.
  PresentFrame(*player);
  EXPECT_EQ(player->backBufferWidth, 1024);
  EXPECT_FLOAT_EQ(player->text.scale2dX, 1.6f);
  auto log = device.Log();
  auto projection = std::find(log.begin(), log.end(), "SetTransform(Projection)");
  auto clear =
      std::find_if(log.begin(), log.end(), [](const std::string& s) { return s.starts_with("Clear"); });
  // The projection must be set before the first Clear. If it were never set, its position would be
  // the end of the log and the comparison would fail.
  EXPECT_LT(projection - log.begin(), clear - log.begin());
  EXPECT_EQ(device.CallsOf(DeviceOp::Present).size(), 1u);

  // Losing the device: frames complete without drawing, as at start without one.
  player->device = nullptr;
  // Queued text must be taken over even when nothing can be drawn: the frame moves the entry to
  // lastFrameText and empties the queue, which would otherwise grow with every frame.
  PrintText(player->text, player->frame.stepsRemaining, 1, 2, "kept");
  PresentFrame(*player);
  ASSERT_EQ(player->lastFrameText.size(), 1u);
  EXPECT_EQ(player->text.count, 0);
}

TEST(DisplayStartTest, StartUpSetsUpTheDeviceAndMultisamples) {
  testing::TempDir dir;
  testing::TestApp player(dir.Path());
  RecordingDevice device;
  player->device = &device;
  ASSERT_TRUE(StartApplication(*player));
  EXPECT_EQ(player->skinningLevel, 6);
  EXPECT_TRUE(player->antialiasing);
  auto resets = device.CallsOf(DeviceOp::Reset);
  ASSERT_EQ(resets.size(), 1u);  // the wish and the applied choice agree: multisampled once
  EXPECT_EQ(resets[0]->args[2], 1);
  // In a left-handed perspective matrix this element is 1, which copies the view depth into w. An
  // identity matrix has 0 here, so the value shows that start-up sent a real projection.
  EXPECT_FLOAT_EQ(device.State().Get(TransformKind::Projection).m[2][3], 1.0f);
}

}  // namespace
}  // namespace kq
