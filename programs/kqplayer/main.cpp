// kqplayer: the desktop player. Takes no options and starts in its working directory; a GTK
// window with the menu bar and the GL device, a real clock, SDL sound.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "app/app_state.h"
#include "app/startup.h"
#include "base/clock.h"
#include "base/native_file_system.h"
#include "ffmpeg/module_video_decoder.h"
#include "fluidsynth/module_midi_synth.h"
#include "gtk/area_device.h"
#include "gtk/gtk_shell.h"
#include "media/mixer.h"
#include "sdl/sdl_audio_output.h"

namespace {

// The GL area's hooks, with the first frame that reaches the window reported.
struct ReportingHooks {
  kq::GlAreaHooks inner;
  const uint64_t* frameCount = nullptr;

  static void Render(void* context, int width, int height) {
    ReportingHooks* hooks = static_cast<ReportingHooks*>(context);
    hooks->inner.render(hooks->inner.context, width, height);
    if (*hooks->frameCount > 0) kq::ReportFirstFramePresented();
  }
  static void Realize(void* context) {
    ReportingHooks* hooks = static_cast<ReportingHooks*>(context);
    if (hooks->inner.realize != nullptr) hooks->inner.realize(hooks->inner.context);
  }
  static void Unrealize(void* context) {
    ReportingHooks* hooks = static_cast<ReportingHooks*>(context);
    if (hooks->inner.unrealize != nullptr) hooks->inner.unrealize(hooks->inner.context);
  }
  kq::GlAreaHooks Hooks() {
    kq::GlAreaHooks hooks = inner;
    hooks.context = this;
    hooks.realize = Realize;
    if (inner.render != nullptr) hooks.render = Render;
    hooks.unrealize = Unrealize;
    return hooks;
  }
};

std::string ExecutablePath(const char* argv0) {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length > 0) return std::string(buffer, static_cast<size_t>(length));
  return argv0 != nullptr ? argv0 : "kqplayer";
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code error;
  std::filesystem::path start = std::filesystem::current_path(error);
  if (error) start = "/";

  kq::RealClock clock;
  kq::NativeFileSystem files(start.string());
  kq::GtkShell shell;
  kq::Platform platform;
  platform.clock = &clock;
  platform.shell = &shell;
  platform.files = &files;
  platform.windowMakesDevice = true;  // the GL area's device; start-up fails without one
  // Music: MIDI through FluidSynth, video clips through FFmpeg, both sounding through the mixer.
  // Their modules are loaded when first needed: the synthesiser with its soundfont on a thread of
  // its own at the first song, the decoder at the first clip. The sound card's thread never waits
  // for the soundfont: songs wait for it instead, and start from their beginning once it is loaded.
  kq::ModuleMidiSynth midiSynth;
  kq::ModuleVideoDecoder videoDecoder;
  platform.midiSynth = &midiSynth;
  platform.videoDecoder = &videoDecoder;
  platform.soundCardPullsMixer = true;
  platform.executablePath = ExecutablePath(argc > 0 ? argv[0] : nullptr);
  kq::AppState app(platform);
  // The GL device is made with the window's GL area and becomes app.device there.
  kq::AreaDevice device(app, shell);
  ReportingHooks hooks{device.Hooks(), &app.frameCount};
  shell.SetGlAreaHooks(hooks.Hooks());
  shell.SetFrameCounter(&app.frameCount);

  // Everything the player sounds goes through its mixer; the sound card pulls from it. The sound
  // system is set up beside the window, not before it.
  kq::SdlAudioOutput audio;
  audio.OpenInBackground(app.mixer.get(), app.mixer->OutputRate());
  int exitCode = kq::RunApplication(app);
  audio.Close();
  shell.DestroyMainWindow();  // already gone after a normal close; the device goes with it
  return exitCode;
}
