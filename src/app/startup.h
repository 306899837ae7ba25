// Start-up: application defaults, window and device, the data directory, the start file and the
// window title.
#pragma once

#include <string>
#include <string_view>

namespace kq {

struct AppState;

constexpr int CLIENT_WIDTH = 640;
constexpr int CLIENT_HEIGHT = 480;

// Everything up to the mode selection; false when the window or the device cannot be made.
bool InitialiseApplication(AppState& app);

// Moves up past the "KQ.Lib" / "KQ.LibDebug" markers, records the root, enters "Data", records it.
void EnterDataDirectory(AppState& app);

// Plays, shows or runs the first start file found; leaves runMode 0 when there is none.
void ChooseMode(AppState& app);

// " " followed by the executable's name without its extension.
std::string TitleFromExecutable(std::string_view executablePath);

// Initialise, reset the scene, choose the mode and title the window. On failure shows
// "初期化に失敗しました。" and returns false.
bool StartApplication(AppState& app);

// With KQ_VERBOSE set (not "0"), says once on stderr when the first frame was presented, on the
// monotonic clock (scripts/first-frame-time reads it). The programs call it after their first frame.
void ReportFirstFramePresented();

// The whole run: start-up, then the main loop. Returns the process exit code (-1 when start-up
// failed).
int RunApplication(AppState& app);

}  // namespace kq
