// The headless player: the desktop player's start-up and main loop on a virtual clock, with input
// from the command line and the state report written at the end.
#include "headless/headless_runner.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/app_state.h"
#include "app/main_loop.h"
#include "app/startup.h"
#include "archive/start_path.h"
#include "base/clock.h"
#if KQ_HAVE_FFMPEG
#include "ffmpeg/module_video_decoder.h"
#endif
#if KQ_HAVE_FLUIDSYNTH
#include "fluidsynth/module_midi_synth.h"
#endif
#include "headless/headless_frames.h"
#include "headless/headless_options.h"
#include "headless/headless_shell.h"
#include "headless/headless_video.h"
#include "headless/memory_log.h"
#include "headless/state_report.h"
#include "media/audio_capture.h"
#include "media/mixer.h"
#include "media/wav_writer.h"

namespace kq {
namespace {

std::string ExecutablePath(const char* argv0) {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length > 0) return std::string(buffer, static_cast<size_t>(length));
  return argv0 != nullptr ? argv0 : "kqheadless";
}

// Queues the scripted input meant for steps first..last: the loop takes events only between
// batches, so input for any step of a batch arrives before the batch starts.
void QueueInput(const HeadlessOptions& options, HeadlessShell& shell, uint64_t first, uint64_t last) {
  for (const ScriptedKey& key : options.keys) {
    if (key.step >= first && key.step <= last) {
      ShellEvent event;
      event.kind = key.down ? ShellEventKind::KeyDown : ShellEventKind::KeyUp;
      event.code = key.code;
      shell.Queue(event);
    }
  }
  for (const ScriptedMenu& menu : options.menus) {
    if (menu.step >= first && menu.step <= last) {
      ShellEvent event;
      event.kind = ShellEventKind::MenuCommand;
      event.code = menu.commandId;
      shell.Queue(event, menu.hasPath ? menu.path : std::string());
    }
  }
}

bool WriteReport(const HeadlessOptions& options, const AppState& app, const HeadlessShell& shell) {
  if (options.stateFile.empty()) return true;
  std::string text = BuildStateReport(app, shell.Messages()).dump(2) + "\n";
  if (options.stateFile == "-") {
    std::cout << text;
    return true;
  }
  std::ofstream out(options.stateFile, std::ios::binary);
  out << text;
  if (!out) {
    std::fprintf(stderr, "kqheadless: cannot write %s\n", options.stateFile.c_str());
    return false;
  }
  return true;
}

bool WriteAudio(const HeadlessOptions& options, const AppState& app, const AudioCapture& audio) {
  if (options.audioFile.empty()) return true;
  std::vector<uint8_t> wav = WriteStereoWav16(audio.samples, static_cast<uint32_t>(app.mixer->OutputRate()));
  std::ofstream out(options.audioFile, std::ios::binary);
  out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  if (!out) {
    std::fprintf(stderr, "kqheadless: cannot write %s\n", options.audioFile.c_str());
    return false;
  }
  return true;
}

// Whether a frame asked for falls due after the batch that ended on the current step.
bool FrameDue(const HeadlessOptions& options, const AppState& app, const std::vector<bool>& written) {
  for (size_t i = 0; i < options.frames.size(); ++i) {
    if (!written[i] && options.frames[i].step <= app.stepCount) return true;
  }
  return false;
}

// Writes the frames asked for up to the current step: each is the frame drawn after the batch that
// ran its step (read from the device once, `readError` when that failed). Returns false when one
// could not be written.
bool WriteFrames(const HeadlessOptions& options, const AppState& app, HeadlessGraphics& graphics,
                 std::vector<bool>& written, const std::string& readError) {
  bool ok = true;
  for (size_t i = 0; i < options.frames.size(); ++i) {
    const FrameRequest& frame = options.frames[i];
    if (written[i] || frame.step > app.stepCount) continue;
    written[i] = true;
    std::string error = readError;
    if (!readError.empty() || !graphics.WriteFrame(frame.file, error)) {
      std::fprintf(stderr, "kqheadless: cannot write the frame of step %llu to %s: %s\n",
                   static_cast<unsigned long long>(frame.step), frame.file.c_str(), error.c_str());
      ok = false;
    }
  }
  return ok;
}

// Names the frames whose step the run never reached; false when there are any.
bool ReportMissingFrames(const HeadlessOptions& options, const std::vector<bool>& written) {
  bool ok = true;
  for (size_t i = 0; i < options.frames.size(); ++i) {
    if (written[i]) continue;
    std::fprintf(stderr, "kqheadless: the run ended before step %llu; %s not written\n",
                 static_cast<unsigned long long>(options.frames[i].step), options.frames[i].file.c_str());
    ok = false;
  }
  return ok;
}

}  // namespace

int RunHeadless(int argc, char** argv) {
  HeadlessOptions options;
  std::string error;
  if (!ParseHeadlessOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "kqheadless: %s\n%s", error.c_str(), HEADLESS_USAGE);
    return 2;
  }
  if (options.help) {
    std::fputs(HEADLESS_USAGE, stdout);
    return 0;
  }
  // The device outlives the player, which may hold textures and buffers on it until the end. It is
  // made on a thread of its own while the start path is opened and the player is set up (the
  // display's set-up alone takes longer than all of that); the player gets it before it starts.
  HeadlessGraphics graphics;
  if (!options.noGl) graphics.Start(options.width, options.height);
  std::string pathError;
  std::unique_ptr<FileSystem> files = OpenStartPath(options.directory, pathError);
  if (!files) {
    std::fprintf(stderr, "kqheadless: %s\n%s", pathError.c_str(), HEADLESS_USAGE);
    return 2;
  }

  if (!options.videoFile.empty() && !HaveVideoExport()) {
    std::fprintf(stderr, "kqheadless: this build has no video export (it was made without FFmpeg)\n");
    return 2;
  }
  // The screen text's font search, which the device's start-up runs first, loads the font
  // configuration meanwhile.
  if (!options.noGl) FcInit();

  VirtualClock clock;
  HeadlessShell shell;
  Platform platform;
  platform.clock = &clock;
  platform.shell = &shell;
  platform.files = files.get();
  // A build without FluidSynth or FFmpeg runs without music or video clips; with them, their
  // modules are loaded when first needed.
#if KQ_HAVE_FLUIDSYNTH
  ModuleMidiSynth midiSynth;
  platform.midiSynth = &midiSynth;
#endif
#if KQ_HAVE_FFMPEG
  ModuleVideoDecoder videoDecoder;
  platform.videoDecoder = &videoDecoder;
#endif
  platform.executablePath = ExecutablePath(argc > 0 ? argv[0] : nullptr);
  AppState app(platform);
  // The mixer is pulled at its rate of virtual time, whether or not the sound is kept: MIDI songs
  // advance (and end) only as they are mixed.
  AudioCapture audio;
  audio.Open(app.mixer.get(), app.mixer->OutputRate());
  audio.startMicroseconds = clock.NowMicroseconds();
  audio.keep = !options.audioFile.empty() || !options.videoFile.empty();
  shell.SetStepCounter(&app.stepCount);
  app.backBufferWidth = options.width;
  app.backBufferHeight = options.height;

  if (!options.noGl) {
    std::string glError;
    if (!graphics.Finish(glError)) {
      std::fprintf(stderr, "kqheadless: no OpenGL device (%s); running without pictures\n", glError.c_str());
    }
  }
  app.device = graphics.Device();
  bool pictures = graphics.Device() != nullptr;
  if (!pictures && !options.videoFile.empty()) {
    std::fprintf(stderr, "kqheadless: no graphics device: the --video file cannot be made\n");
    return 2;
  }
  if (!pictures && !options.frames.empty()) {
    std::fprintf(stderr, "kqheadless: no graphics device: the --png frames are not written\n");
  }
  std::vector<bool> framesWritten(options.frames.size(), !pictures);

  // The video file is made before the run, so a name that cannot be written stops it from starting.
  HeadlessVideo video;
  std::string videoError;
  if (!video.Open(options, app.mixer->OutputRate(), videoError)) {
    std::fprintf(stderr, "kqheadless: %s\n", videoError.c_str());
    return 2;
  }

  if (!StartApplication(app)) {
    WriteReport(options, app, shell);
    WriteAudio(options, app, audio);
    if (!video.Finish(videoError)) std::fprintf(stderr, "kqheadless: %s\n", videoError.c_str());
    return -1;
  }
  RestartFrameClock(app.frame, clock);

  MemoryLog memory;
  std::string memoryError;
  if (!memory.Open(options.memoryFile, memoryError)) {
    std::fprintf(stderr, "kqheadless: cannot write %s: %s\n", options.memoryFile.c_str(), memoryError.c_str());
    return 2;
  }
  bool framesOk = true;
  bool videoOk = true;
  while (app.stepCount < options.steps && !app.quit) {
    uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(options.batch), options.steps - app.stepCount);
    QueueInput(options, shell, app.stepCount + 1, app.stepCount + count);
    while (shell.HasEvents() && MainLoopIteration(app)) {
    }
    if (app.quit) break;
    clock.Advance(count * static_cast<uint64_t>(STEP_MICROSECONDS));
    uint64_t before = app.stepCount;
    bool running = MainLoopIteration(app);
    if (app.frameCount > 0) ReportFirstFramePresented();
    audio.Pull(clock.NowMicroseconds());
    if (pictures && (video.Active() || FrameDue(options, app, framesWritten))) {
      std::string readError;
      bool read = graphics.ReadFrame(readError);
      framesOk = WriteFrames(options, app, graphics, framesWritten, readError) && framesOk;
      if (video.Active() && videoOk) {
        videoOk = read && video.AddBatch(graphics.Frame(), app.stepCount - before, app.stepCount,
                                         audio.samples, !options.audioFile.empty(), readError);
        if (!videoOk) {
          std::fprintf(stderr, "kqheadless: the video stops at step %llu: %s\n",
                       static_cast<unsigned long long>(app.stepCount), readError.c_str());
          audio.keep = !options.audioFile.empty();
        }
      }
    }
    memory.Sample(app.stepCount);
    if (!running) break;
    if (app.stepCount == before) break;  // paused: nothing more can happen
  }
  framesOk = ReportMissingFrames(options, framesWritten) && framesOk;
  if (!video.Finish(videoError)) {
    std::fprintf(stderr, "kqheadless: %s\n", videoError.c_str());
    videoOk = false;
  }
  framesOk = memory.Close() && framesOk;
  bool reported = WriteReport(options, app, shell);
  return WriteAudio(options, app, audio) && reported && framesOk && videoOk ? 0 : 1;
}

}  // namespace kq
