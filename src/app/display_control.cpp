// The display device on the application.
#include "app/display_control.h"

#include <string>

#include "app/app_state.h"
#include "app/scene_camera.h"
#include "app/shell.h"
#include "app/window_events.h"
#include "display/graphics_device.h"
#include "render/camera_transforms.h"
#include "render/screen_text.h"
#include "render/text_font.h"

namespace kq {
namespace {

// Everything a (re)made back buffer needs from the player: its size, the font objects, the
// projection, and the view (a reset returns the device's transforms to their defaults).
void AfterBackBufferMade(AppState& app) {
  // The size comes first because CreateTextFont hands the stored back-buffer size to the font
  // through TextTargetOf.
  RefreshBackBufferSize(app);
  CreateTextFont(app, app.text.currentFontSize);
  ApplyProjection(app);
  ApplyViewTransform(app.device, app.scene);
}

}  // namespace

void ShowDeviceError(AppState& app, uint32_t code, int kind) {
  if (app.display.fatalError) return;
  bool fatal = IsFatalDeviceError(code, kind);
  std::string text = DeviceErrorText(code, kind);
  MessageKind icon = fatal ? MessageKind::Error : MessageKind::Warning;
  if (app.shell != nullptr) app.shell->ShowMessage(text, app.title, icon);
  // Time spent in the message must not come back as a burst of steps: five seconds would otherwise
  // be cut into 300 of them.
  if (app.clock != nullptr) RestartFrameClock(app.frame, *app.clock);
  if (fatal) {
    // Set before the window closes, so a device error raised while closing is already silenced by
    // the check at the top.
    app.display.fatalError = true;
    CloseMainWindow(app);
  }
}

void RefreshBackBufferSize(AppState& app) {
  if (app.device == nullptr) return;
  ReadBackBufferSize(*app.device, app.backBufferWidth, app.backBufferHeight);
}

TextTarget TextTargetOf(AppState& app) {
  return TextTarget{app.text, *app.textFont, app.device, app.backBufferWidth, app.backBufferHeight};
}

void CreateTextFont(AppState& app, float size) { CreateTextFont(TextTargetOf(app), size); }

void InitialiseDisplayDevice(AppState& app) {
  // A null device is recorded too, so PrepareDisplayDevice does not repeat this set-up on every
  // frame of a player without pictures.
  app.display.preparedDevice = app.device;
  app.display.width = app.backBufferWidth;
  app.display.height = app.backBufferHeight;
  app.display.multisample = app.antialiasing;
  app.frame.deviceLost = false;
  if (app.device == nullptr) {
    CreateTextFont(app, app.text.currentFontSize);  // also forgets the font objects of a device gone
    ApplyProjection(app);
    return;
  }
  RefreshBackBufferSize(app);
  // The size read from the device replaces the one stored above, so a later reset asks for what
  // the back buffer really has.
  app.display.width = app.backBufferWidth;
  app.display.height = app.backBufferHeight;
  CreateTextFont(app, app.text.currentFontSize);
  ApplyProjection(app);
}

void PrepareDisplayDevice(AppState& app) {
  if (app.device == app.display.preparedDevice) return;
  InitialiseDisplayDevice(app);
  // A device made after start-up has not seen the camera yet.
  ApplyViewTransform(app.device, app.scene);
}

bool ResetDisplayDevice(AppState& app) {
  if (app.device == nullptr) return false;
  // The font's device objects must be gone before the reset; AfterBackBufferMade makes them again,
  // and after a failed reset they stay released.
  ReleaseTextFontObjects(*app.textFont);
  if (!ResetDevice(*app.device, app.display)) {
    ShowDeviceError(app, DEVICE_ERROR_RESET_FAILED, DEVICE_ERROR_FATAL);
    return false;
  }
  AfterBackBufferMade(app);
  return true;
}

void FitToClientArea(AppState& app, int width, int height) {
  // An empty client area, as a minimised window has, keeps the last size.
  if (width <= 0 || height <= 0) return;
  // Must run before the new size is stored, because setting up a new device overwrites
  // display.width and display.height.
  PrepareDisplayDevice(app);
  if (app.device == nullptr) {
    app.backBufferWidth = width;
    app.backBufferHeight = height;
    app.display.width = width;
    app.display.height = height;
    CreateTextFont(app, app.text.currentFontSize);
    ApplyProjection(app);
    return;
  }
  app.display.width = width;
  app.display.height = height;
  // A back buffer that already fits needs no reset, only its size read again.
  if (BackBufferHasSize(*app.device, width, height)) {
    RefreshBackBufferSize(app);
    return;
  }
  ResetDisplayDevice(app);
}

void ChooseAntialiasing(AppState& app, bool antialiasing) {
  if (app.skinningLevel == 0) antialiasing = false;
  // Stored before PrepareDisplayDevice, which copies it into display.multisample when it sets up a
  // new device; the comparison below then finds them equal and no reset follows.
  app.antialiasing = antialiasing;
  PrepareDisplayDevice(app);
  if (app.display.multisample == antialiasing) return;
  app.display.multisample = antialiasing;
  if (app.device != nullptr) ResetDisplayDevice(app);
}

}  // namespace kq
