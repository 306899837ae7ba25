// The display device logic.
#include "display/display_device.h"

#include "display/display_state.h"
#include "display/graphics_device.h"

namespace kq {
namespace {

constexpr const char* REFERENCE_RASTERIZER_NOTE =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
    "Direct3D feature set, but runs very slowly.";

}  // namespace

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

std::string DeviceErrorText(uint32_t code, int kind) {
  std::string text = DeviceErrorMessage(code);
  if (kind == DEVICE_ERROR_REFERENCE) text += REFERENCE_RASTERIZER_NOTE;
  return text;
}

bool IsFatalDeviceError(uint32_t code, int kind) {
  return kind == DEVICE_ERROR_FATAL || code == DEVICE_ERROR_DRIVER_INTERNAL;
}

void ReadBackBufferSize(const GraphicsDevice& device, int& width, int& height) {
  int w = device.BackBufferWidth();
  int h = device.BackBufferHeight();
  if (w > 0 && h > 0) {
    width = w;
    height = h;
  }
}

bool BackBufferHasSize(const GraphicsDevice& device, int width, int height) {
  return width == device.BackBufferWidth() && height == device.BackBufferHeight();
}

bool ResetDevice(GraphicsDevice& device, const DisplayState& display) {
  PresentParameters parameters;
  parameters.width = display.width;
  parameters.height = display.height;
  parameters.multisample = display.multisample;
  return device.Reset(parameters);
}

}  // namespace kq
