// Start-up and mode selection.
#include "app/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "anim2d/kqa_slots.h"
#include "app/app_state.h"
#include "app/display_control.h"
#include "app/main_loop.h"
#include "app/movie_control.h"
#include "app/shell.h"
#include "app/show_message.h"
#include "base/cp932.h"
#include "base/file_system.h"
#include "formats/script_program.h"
#include "app/loading/kqa_loading.h"
#include "app/loading/kqs_loading.h"
#include "media/media_init.h"
#include "script/program_reset.h"

namespace kq {
namespace {

// A device that blends two matrices per vertex in a programmable pipeline of the newest level the
// original distinguished; the antialiasing wish follows from it.
constexpr int DEVICE_CAPABILITY_LEVEL = 6;

bool HasLibraryMarker(AppState& app, const char* prefix) {
  std::string base(prefix);
  return app.files->FileExists(base + "KQ.Lib") || app.files->FileExists(base + "KQ.LibDebug");
}

void SetSceneDefaults(AppState& app) {
  SetAmbientColour(app.scene, 0.125f, 0.125f, 0.125f);
  SetBackgroundColour(app.scene, 0, 0, 0);
  app.text.textSize = 1.0f;
  app.frame.fadeLevel = 0.0f;
  app.frame.fadeDelta = FADE_DELTA_START;
}

}  // namespace

void EnterDataDirectory(AppState& app) {
  if (HasLibraryMarker(app, "")) app.files->ChangeDirectory("../");
  if (HasLibraryMarker(app, "../")) app.files->ChangeDirectory("../../");
  app.rootDirectory = app.files->CurrentDirectory();
  app.files->ChangeDirectory("Data");
  app.dataDirectory = app.files->CurrentDirectory();
}

bool InitialiseApplication(AppState& app) {
  app.runMode = RUN_NOTHING;
  app.title = DEFAULT_TITLE;
  if (!app.shell->CreateMainWindow(CLIENT_WIDTH, CLIENT_HEIGHT)) return false;
  app.shell->SetTitle(app.title);
  // The desktop window makes the device with itself: without one there is nothing to play on.
  if (app.windowMakesDevice && app.device == nullptr) {
    ShowDeviceError(app, DEVICE_ERROR_NO_COMPATIBLE_DEVICES, DEVICE_ERROR_FATAL);
    return false;
  }
  EnterDataDirectory(app);
  app.osVersionClass = 5;
  app.skinningLevel = DEVICE_CAPABILITY_LEVEL;
  app.antialiasWish = app.skinningLevel >= 3;
  SetSceneDefaults(app);
  app.displayModeCode = 4;
  app.movieState = 0;
  InitialiseDisplayDevice(app);
  InitialiseMedia(*app.media, *app.mixer, app.midiSynth, app.videoDecoder, app.soundCardPullsMixer);
  ChooseAntialiasing(app, app.antialiasWish);
  CreateTextFont(app, 1.0f);
  app.frame.fadeDelta = FADE_DELTA_START;
  RestartFrameClock(app.frame, *app.clock);
  return true;
}

void ChooseMode(AppState& app) {
  if (app.files->FileExists("Movie.KQV")) {
    StartMovieFromOutside(app, "Movie.KQV");
  } else if (app.files->FileExists("Start.KQA")) {
    LoadKqa(app, 0, "Start.KQA");
    SetKqaPosition(*app.kqa, 0, 320.0f, 240.0f);
    app.runMode = RUN_KQA;
  } else if (app.files->FileExists("Program.KQS")) {
    app.program = CreateProgram();
    app.runMode = RUN_PROGRAM;
    ResetProgram(app.program.get(), *app.models);
    ReadProgramFile(app);
    ResetRunState(*app.program);
  }
}

std::string TitleFromExecutable(std::string_view executablePath) {
  size_t separator = executablePath.find_last_of("/\\");
  std::string_view name =
      separator == std::string_view::npos ? executablePath : executablePath.substr(separator + 1);
  // The original dropped the last four characters, its ".exe". Linux programs have no extension,
  // so only a four-character dot extension is dropped.
  if (name.size() > 4 && name[name.size() - 4] == '.') name.remove_suffix(4);
  return " " + std::string(name);
}

bool StartApplication(AppState& app) {
  if (!InitialiseApplication(app)) {
    ShowMessage(app, "初期化に失敗しました。");
    return false;
  }
  SetBackgroundColour(app.scene, 128, 128, 128);
  app.frame.fadeDelta = FADE_DELTA_START;
  ResetProgram(app.program.get(), *app.models);
  ChooseAntialiasing(app, true);
  ChooseMode(app);
  if (app.runMode != RUN_NOTHING) {
    app.title = TitleFromExecutable(app.executablePath);
    app.shell->SetTitle(app.title);
  }
  return true;
}

void ReportFirstFramePresented() {
  static bool reported = false;
  if (reported) return;
  reported = true;
  const char* verbose = std::getenv("KQ_VERBOSE");
  if (verbose == nullptr || verbose[0] == '\0' || (verbose[0] == '0' && verbose[1] == '\0')) return;
  // The monotonic clock, so that whoever started the program can take its own start time off.
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::fprintf(stderr, "kq: first frame presented at monotonic %lld ns\n",
               static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

int RunApplication(AppState& app) {
  if (!StartApplication(app)) return -1;
  RestartFrameClock(app.frame, *app.clock);
  RunMainLoop(app);
  return app.exitCode;
}

}  // namespace kq
