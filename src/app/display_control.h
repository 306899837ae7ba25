// The display device on the application: setting up the device the platform made, keeping its back
// buffer fitted to the client area, resetting it, the antialiasing choice, the text font made for
// it, and the device error messages.
#pragma once

#include <cstdint>

#include "display/display_device.h"

namespace kq {

struct AppState;
struct TextTarget;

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

// The screen text's font target: the table, the font, the device and the back-buffer size.
TextTarget TextTargetOf(AppState& app);

// Makes the text font of `size` for the back buffer and device (see the render CreateTextFont).
void CreateTextFont(AppState& app, float size);

}  // namespace kq
