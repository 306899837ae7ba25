// A whole player for the content targets: file system in memory holding the fuzzed start file and a
// small set of resources it may name, the recording device, the silent synthesiser and decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "app/app_state.h"
#include "base/clock.h"
#include "support/recording_shell.h"
#include "testing/memory_file_system.h"
#include "testing/null_media.h"
#include "testing/recording_device.h"

namespace kq::fuzz {

// The resources under /game/Data, by the names the seeds and the dictionaries use: "model.kqp",
// "model.kqb", "anim.kqa", "image.bmp", "sound.wav", "song.mid", "model.x", "model.mqo", "model.rok".
void AddContentResources(MemoryFileSystem& files);

struct ContentPlayer {
  // `startFile` ("Movie.KQV" or "Program.KQS") in /game/Data holds `bytes`.
  ContentPlayer(std::string_view startFile, std::span<const uint8_t> bytes);

  // Starts the player; then runs `steps` steps in batches of `batch`, one frame after each, dropping
  // the recorded device calls as it goes. Stops early once the window is closed or the movie ends
  // (with `untilMovieEnds`).
  void Run(int steps, int batch, bool untilMovieEnds);

  VirtualClock clock;
  testing::RecordingShell shell;
  MemoryFileSystem files;
  RecordingDevice device;  // outlives the player
  NullMidiSynth synth;
  NullVideoDecoder decoder;
  std::unique_ptr<AppState> app;
};

}  // namespace kq::fuzz
