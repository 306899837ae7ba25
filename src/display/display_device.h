// The display device logic: the device error table and how each error is shown, reading the back
// buffer's size, and resetting the device with the parameters the display keeps. What a (re)made back
// buffer needs from the player (font, projection, view) is the application's.
#pragma once

#include <cstdint>
#include <string>

namespace kq {

class GraphicsDevice;
struct DisplayState;

// Device error codes the messages are chosen by.
constexpr uint32_t DEVICE_ERROR_FILE_NOT_FOUND = 0x80070002u;
constexpr uint32_t DEVICE_ERROR_OUT_OF_MEMORY = 0x8007000Eu;
constexpr uint32_t DEVICE_ERROR_NO_DIRECT3D = 0x82000001u;
constexpr uint32_t DEVICE_ERROR_NO_COMPATIBLE_DEVICES = 0x82000003u;
constexpr uint32_t DEVICE_ERROR_NO_WINDOWABLE_DEVICES = 0x82000004u;
constexpr uint32_t DEVICE_ERROR_NO_HARDWARE_DEVICE = 0x82000005u;
constexpr uint32_t DEVICE_ERROR_HAL_NOT_COMPATIBLE = 0x82000006u;
constexpr uint32_t DEVICE_ERROR_NO_WINDOWED_HAL = 0x82000007u;
constexpr uint32_t DEVICE_ERROR_NO_DESKTOP_HAL = 0x82000008u;
constexpr uint32_t DEVICE_ERROR_NO_HAL_THIS_MODE = 0x82000009u;
constexpr uint32_t DEVICE_ERROR_NONZERO_REFCOUNT = 0x8200000Au;
constexpr uint32_t DEVICE_ERROR_MEDIA_NOT_FOUND = 0x8200000Bu;
constexpr uint32_t DEVICE_ERROR_RESET_FAILED = 0x8200000Cu;
constexpr uint32_t DEVICE_ERROR_NULL_REF_DEVICE = 0x8200000Du;
constexpr uint32_t DEVICE_ERROR_OUT_OF_VIDEO_MEMORY = 0x8876017Cu;
constexpr uint32_t DEVICE_ERROR_DRIVER_INTERNAL = 0x88760827u;

// How an error is shown: fatal closes the window; the reference kind adds the software-device note.
enum DeviceErrorKind : int { DEVICE_ERROR_WARNING = 0, DEVICE_ERROR_FATAL = 1, DEVICE_ERROR_REFERENCE = 2 };

// The message of a code (the generic message for codes the table does not name).
const char* DeviceErrorMessage(uint32_t code);

// The text shown for an error of `kind`: the code's message, with the software-device note for the
// reference kind.
std::string DeviceErrorText(uint32_t code, int kind);

// Whether an error closes the window: the fatal kind, and the driver's internal error always.
bool IsFatalDeviceError(uint32_t code, int kind);

// Reads the back buffer's width and height from the device into `width` and `height`; a size that
// is not positive leaves both as they were.
void ReadBackBufferSize(const GraphicsDevice& device, int& width, int& height);

// Whether the device's back buffer already has this size.
bool BackBufferHasSize(const GraphicsDevice& device, int width, int height);

// Resets the device with the size and multisampling `display` keeps; false when the reset failed.
bool ResetDevice(GraphicsDevice& device, const DisplayState& display);

}  // namespace kq
