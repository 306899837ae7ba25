// The display device logic.
#include "display/display_device.h"

#include <string>

#include "app/app_state.h"
#include "app/scene_camera.h"
#include "app/shell.h"
#include "app/window_events.h"
#include "display/graphics_device.h"
#include "render/screen_text.h"
#include "render/text_font.h"

namespace kq {
namespace {

// Brings the player's display state in line with its graphics device: set-up, resizing, resets and
// device errors. Two sizes live in the shared AppState: app.display holds what the next reset will
// ask for, while backBufferWidth and backBufferHeight hold what the device reports.
// PrepareDisplayDevice compares app.device with the device last set up and runs the set-up when
// they differ; FitToClientArea and ChooseAntialiasing call it before storing their own wishes in
// app.display. Both then go through ResetDisplayDevice when the device has to change, and a failed
// reset ends in ShowDeviceError, which closes the window.
constexpr const char* REFERENCE_RASTERIZER_NOTE =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
    "Direct3D feature set, but runs very slowly.";

// Everything a (re)made back buffer needs from the player: its size, the font objects, the
// projection, and the view (a reset returns the device's transforms to their defaults).
void AfterBackBufferMade(AppState& app) {
  // Read first, so that the steps after it find the new size in app.
  RefreshBackBufferSize(app);
  CreateTextFont(app, app.text.currentFontSize);
  ApplyProjection(app);
  if (app.device != nullptr) app.device->SetTransform(TransformKind::View, app.scene.view);
}

}  // namespace

// Maps a code to a string literal, which the caller must not free. The line breaks inside the
// texts are part of the message layout.
const char* DeviceErrorMessage(uint32_t code) {
  switch (code) {
    case DEVICE_ERROR_FILE_NOT_FOUND:
    case DEVICE_ERROR_MEDIA_NOT_FOUND:
      return "Could not load required media.";
    case DEVICE_ERROR_OUT_OF_MEMORY:
      return "Not enough memory.";
    case DEVICE_ERROR_NO_DIRECT3D:
      return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is "
             "correctly installed on your\nsystem.  Also make sure that this program\nwas compiled with "
             "header files that match\nthe installed DirectX DLLs.";
    case DEVICE_ERROR_NO_COMPATIBLE_DEVICES:
      return "ビデオカードが、DirectX 9 に対応していない可能性があります。\n使用できる Direct3D "
             "デバイスが、見つかりませんでした。";
    case DEVICE_ERROR_NO_WINDOWABLE_DEVICES:
      return "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease "
             "change your desktop settings to a\n16- or 32-bit display mode and re-run this\nsample.";
    case DEVICE_ERROR_NO_HARDWARE_DEVICE:
      return "No hardware-accelerated Direct3D devices\nwere found.";
    case DEVICE_ERROR_HAL_NOT_COMPATIBLE:
      return "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
             "accelerator.";
    case DEVICE_ERROR_NO_WINDOWED_HAL:
      return "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is "
             "running to see a\nlist of available devices and modes.";
    case DEVICE_ERROR_NO_DESKTOP_HAL:
      return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop "
             "display settings.\nPress F2 while the app is running to see a\nlist of available devices "
             "and modes.";
    case DEVICE_ERROR_NO_HAL_THIS_MODE:
      return "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
             "accelerator with the current desktop display\nsettings.\nPress F2 while the app is running "
             "to see a\nlist of available devices and modes.";
    case DEVICE_ERROR_NONZERO_REFCOUNT:
      return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
    case DEVICE_ERROR_RESET_FAILED:
      return "Could not reset the Direct3D device.";
    case DEVICE_ERROR_NULL_REF_DEVICE:
      return "ビデオカードが、DirectX 9 に対応していない可能性があります。\nD3DAPPERR_NULLREFDEVICE";
    case DEVICE_ERROR_OUT_OF_VIDEO_MEMORY:
      return "Not enough video memory.";
    case DEVICE_ERROR_DRIVER_INTERNAL:
      return "A serious problem occured inside the display driver.";
    default:
      return "Generic application error. Enable\ndebug output for detailed information.";
  }
}

void ShowDeviceError(AppState& app, uint32_t code, int kind) {
  // After a fatal error the window is already closing, so later errors are dropped without a
  // message.
  if (app.display.fatalError) return;
  // The driver's internal error is fatal whatever kind the caller passes, even
  // DEVICE_ERROR_WARNING.
  bool fatal = kind == DEVICE_ERROR_FATAL || code == DEVICE_ERROR_DRIVER_INTERNAL;
  std::string text = DeviceErrorMessage(code);
  if (kind == DEVICE_ERROR_REFERENCE) text += REFERENCE_RASTERIZER_NOTE;
  MessageIcon icon = fatal ? MessageIcon::Error : MessageIcon::Warning;
  if (app.shell != nullptr) app.shell->ShowMessage(text, app.title, icon);
  // Restarted after the message, not before it, so that frame timing does not start from a moment
  // before the message was shown.
  if (app.clock != nullptr) RestartFrameClock(app.frame, *app.clock);
  if (fatal) {
    // Set before the window is closed, so that a device error raised during closing is stopped by
    // the check at the top.
    app.display.fatalError = true;
    CloseMainWindow(app);
  }
}

void RefreshBackBufferSize(AppState& app) {
  if (app.device == nullptr) return;
  int width = app.device->BackBufferWidth();
  int height = app.device->BackBufferHeight();
  // Both sides are taken together or not at all; a zero width or height leaves the last usable
  // size in place.
  if (width > 0 && height > 0) {
    app.backBufferWidth = width;
    app.backBufferHeight = height;
  }
}

void InitialiseDisplayDevice(AppState& app) {
  // Recorded even when it is null, so that PrepareDisplayDevice notices both a device that appears
  // and one that goes away.
  app.display.preparedDevice = app.device;
  // Starts from the size the app already holds, which stands when there is no device to ask.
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
  // Copied again because the refresh may have replaced the size with the device's own; a later
  // reset then asks for the real one.
  app.display.width = app.backBufferWidth;
  app.display.height = app.backBufferHeight;
  CreateTextFont(app, app.text.currentFontSize);
  ApplyProjection(app);
}

void PrepareDisplayDevice(AppState& app) {
  // Compares pointers only, so calling this every frame costs next to nothing while the device
  // stays the same.
  if (app.device == app.display.preparedDevice) return;
  InitialiseDisplayDevice(app);
  // A device made after start-up has not seen the camera yet.
  if (app.device != nullptr) app.device->SetTransform(TransformKind::View, app.scene.view);
}

bool ResetDisplayDevice(AppState& app) {
  if (app.device == nullptr) return false;
  // Direct3D 9 style resets need such device objects released beforehand. AfterBackBufferMade
  // makes them again, but only when the reset succeeds.
  ReleaseTextFontObjects(app.textFont);
  PresentParameters parameters;
  // The parameters come from app.display, so callers must store the wanted size and multisampling
  // there before calling.
  parameters.width = app.display.width;
  parameters.height = app.display.height;
  parameters.multisample = app.display.multisample;
  if (!app.device->Reset(parameters)) {
    // Passed as fatal, so the window is closed as well; false tells the caller that the font,
    // projection and view were not restored.
    ShowDeviceError(app, DEVICE_ERROR_RESET_FAILED, DEVICE_ERROR_FATAL);
    return false;
  }
  AfterBackBufferMade(app);
  return true;
}

void FitToClientArea(AppState& app, int width, int height) {
  // An empty client area, such as that of a minimised window, keeps the current back buffer.
  if (width <= 0 || height <= 0) return;
  // Must come before app.display is written, because setting up a new device overwrites the width
  // and height there.
  PrepareDisplayDevice(app);
  // With no device to reset, the client area itself becomes the back-buffer size and the font and
  // projection are redone for it.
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
  // Compares with the device's real size. Going from 640 x 480 to 800 x 600 resets once; a second
  // call with 800 x 600 only rereads the size and skips the costly reset.
  if (width == app.device->BackBufferWidth() && height == app.device->BackBufferHeight()) {
    RefreshBackBufferSize(app);
    return;
  }
  ResetDisplayDevice(app);
}

void ChooseAntialiasing(AppState& app, bool antialiasing) {
  // Skinning level 0 overrides the request, so the stored choice is off as well.
  if (app.skinningLevel == 0) antialiasing = false;
  app.antialiasing = antialiasing;
  PrepareDisplayDevice(app);
  // Choosing the setting already in use must not cause a reset.
  if (app.display.multisample == antialiasing) return;
  app.display.multisample = antialiasing;
  // Without a device only the choice is kept; InitialiseDisplayDevice copies it into app.display
  // when a device arrives.
  if (app.device != nullptr) ResetDisplayDevice(app);
}

}  // namespace kq
