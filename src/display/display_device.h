// The display device logic: setting up the device the platform made, keeping its back buffer fitted
// to the client area, resetting it, the antialiasing choice, and the device error messages.
#pragma once

#include <cstdint>

namespace kq {

struct AppState;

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

// Shows the message for `code` with the window title as caption. Fatal errors (and the driver's
// internal error, always) carry the error icon, set the fatal-error flag and close the window; the
// others carry the warning icon. Once that flag is set no further device error is shown.
void ShowDeviceError(AppState& app, uint32_t code, int kind);

// Sets up the device the platform gave (start-up): reads the back-buffer size, makes the text
// font's device objects and applies the projection. Without a device the back buffer is the client
// area and only the projection is applied.
void InitialiseDisplayDevice(AppState& app);

// Sets up app.device when it is not the device last set up (a window made its device, or lost it);
// the frame function calls it before every frame.
void PrepareDisplayDevice(AppState& app);

// Releases the text font's device objects, resets the device with the current parameters, then
// reads the back-buffer size, restores the font objects, the projection and the view. A failed
// reset is shown as a fatal error; returns whether it succeeded.
bool ResetDisplayDevice(AppState& app);

// Makes the client-area size the back-buffer size, resetting the device when it changed.
void FitToClientArea(AppState& app, int width, int height);

// Reads the back buffer's width and height from the device (the client area without one).
void RefreshBackBufferSize(AppState& app);

// The antialiasing choice: cleared when the capability level is 0; the back buffer is multisampled
// exactly when it is set, and the device is reset when that changes.
void ChooseAntialiasing(AppState& app, bool antialiasing);

}  // namespace kq
