// A whole player for the content targets: file system in memory holding the fuzzed start file and a
// small set of resources it may name, the recording device, the silent synthesiser and decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "base/clock.h"
#include "base/file_system.h"
#include "support/recording_shell.h"
#include "testing/memory_file_system.h"
#include "testing/null_media.h"
#include "testing/recording_device.h"

namespace kq::fuzz {

// The resources under /game/Data, by the names the seeds and the dictionaries use: "model.kqp",
// "model.kqb", "anim.kqa", "image.bmp", "sound.wav", "song.mid", "model.x", "model.mqo", "model.rok".
void AddContentResources(MemoryFileSystem& files);

// The file system the player sees: the one in memory, whose files stop opening after a budget of
// reads. A program may load a model on every one of the 1000 passes of every step, and the player
// makes a record for each; a fuzz input must stay within its second, so the run stops once the
// budget is spent (or, for loads that read nothing, once the messages they show pile up).
class BudgetFileSystem final : public FileSystem {
 public:
  BudgetFileSystem(FileSystem& files, int reads) : files_(files), readsLeft_(reads) {}

  const std::string& CurrentDirectory() const override { return files_.CurrentDirectory(); }
  std::string Resolve(std::string_view name) const override { return ++queries_, files_.Resolve(name); }
  bool FileExists(std::string_view name) const override { return ++queries_, files_.FileExists(name); }
  bool DirectoryExists(std::string_view name) const override {
    return ++queries_, files_.DirectoryExists(name);
  }
  bool ReadFile(std::string_view name, std::vector<uint8_t>& out) const override;
  std::unique_ptr<FileStream> OpenFile(std::string_view name) const override;
  bool ChangeDirectory(std::string_view name) override { return ++queries_, files_.ChangeDirectory(name); }

  // True once the budget is used up: a read was refused, or the files were asked after more than
  // 512 times (loads of missing files read nothing, but each one asks).
  bool Spent() const { return readsLeft_ < 0 || queries_ > 512; }

 private:
  FileSystem& files_;
  mutable int readsLeft_;
  mutable int queries_ = 0;
};

struct ContentPlayer {
  // `startFile` ("Movie.KQV" or "Program.KQS") in /game/Data holds `bytes`; at most `reads` files
  // are read, the start file included.
  ContentPlayer(std::string_view startFile, std::span<const uint8_t> bytes, int reads);

  // Starts the player; then runs `steps` steps in batches of `batch`, one frame after each, dropping
  // the recorded device calls as it goes. Stops early once the window is closed, the file budget is
  // spent, more than 64 messages were shown, the image table is full or the movie ends (with
  // `untilMovieEnds`).
  void Run(int steps, int batch, bool untilMovieEnds);

  VirtualClock clock;
  testing::RecordingShell shell;
  MemoryFileSystem files;
  BudgetFileSystem budget;
  RecordingDevice device;  // outlives the player
  NullMidiSynth synth;
  NullVideoDecoder decoder;
  std::unique_ptr<AppState> app;
};

}  // namespace kq::fuzz
