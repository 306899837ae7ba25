// kqplayer: the desktop player. Starts in its working directory, or in the folder or archive named
// as its one argument; a GTK window with the menu bar and the GL device, a real clock, SDL sound.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/startup.h"
#include "archive/start_path.h"
#include "base/clock.h"
#include "base/file_system.h"
#include "gtk/area_device.h"
#include "gtk/gtk_shell.h"
#include "media/mixer.h"
#if KQ_HAVE_FFMPEG
#include "ffmpeg/module_video_decoder.h"
#endif
#if KQ_HAVE_FLUIDSYNTH
#include "fluidsynth/module_midi_synth.h"
#endif
#if KQ_HAVE_SDL2
#include "sdl/sdl_audio_output.h"
#endif

namespace {

// The GL area's hooks, with the first frame that reaches the window reported. That is the first
// frame presented: the window shows it while the device presents it, before the frame is counted.
struct ReportingHooks {
  kq::GlAreaHooks inner;
  const kq::AreaDevice* device = nullptr;

  static void Render(void* context, int width, int height) {
    ReportingHooks* hooks = static_cast<ReportingHooks*>(context);
    hooks->inner.render(hooks->inner.context, width, height);
    if (hooks->device->ShowsFrame()) kq::ReportFirstFramePresented();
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
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(
        stderr,
        "usage: kqplayer [PATH]\n  PATH  the folder or archive to play (default: the working directory)\n");
    return 2;
  }
  std::unique_ptr<kq::FileSystem> files;
  if (argc == 2) {
    std::string error;
    files = kq::OpenStartPath(argv[1], error);
    if (!files) {
      std::fprintf(stderr, "kqplayer: %s\n", error.c_str());
      return 2;
    }
  } else {
    files = kq::OpenWorkingDirectory();
  }

  kq::RealClock clock;
  kq::GtkShell shell;
  kq::Platform platform;
  platform.clock = &clock;
  platform.shell = &shell;
  platform.files = files.get();
  platform.windowMakesDevice = true;  // the GL area's device; start-up fails without one
  // Music: MIDI through FluidSynth, video clips through FFmpeg, both sounding through the mixer.
  // A build without one of them goes without that kind of media. Their modules are loaded when
  // first needed: the synthesiser with its soundfont on a thread of its own at the first song, the
  // decoder at the first clip. The sound card's thread never waits for the soundfont: songs wait
  // for it instead, and start from their beginning once it is loaded.
#if KQ_HAVE_FLUIDSYNTH
  kq::ModuleMidiSynth midiSynth;
  platform.midiSynth = &midiSynth;
#endif
#if KQ_HAVE_FFMPEG
  kq::ModuleVideoDecoder videoDecoder;
  platform.videoDecoder = &videoDecoder;
#endif
#if KQ_HAVE_SDL2
  platform.soundCardPullsMixer = true;
#endif
  platform.executablePath = ExecutablePath(argc > 0 ? argv[0] : nullptr);
  kq::AppState app(platform);
  // The GL device is made with the window's GL area and becomes app.device there.
  kq::AreaDevice device(app, shell);
  ReportingHooks hooks{device.Hooks(), &device};
  shell.SetGlAreaHooks(hooks.Hooks());
  shell.SetFrameCounter(&app.frameCount);

  // Everything the player sounds goes through its mixer; the sound card pulls from it, set up
  // beside the window, not before it. A build without SDL2 has no sound output and plays silently.
#if KQ_HAVE_SDL2
  kq::SdlAudioOutput audio;
  audio.OpenInBackground(app.mixer.get(), app.mixer->OutputRate());
#endif
  int exitCode = kq::RunApplication(app);
#if KQ_HAVE_SDL2
  audio.Close();
#endif
  shell.DestroyMainWindow();  // already gone after a normal close; the device goes with it
  return exitCode;
}
