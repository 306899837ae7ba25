// A whole player on a file system in memory that counts its opens, with a recording device and
// the silent synthesiser and decoder.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "base/clock.h"
#include "support/recording_shell.h"
#include "testing/memory_file_system.h"
#include "testing/null_media.h"
#include "testing/recording_device.h"

namespace kq::testing {

struct MemoryPlayer {
  MemoryPlayer() : files("/game") {
    Platform platform;
    platform.clock = &clock;
    platform.shell = &shell;
    platform.files = &files;
    platform.device = &device;
    platform.midiSynth = &synth;
    platform.videoDecoder = &decoder;
    platform.executablePath = "/usr/bin/kqtest";
    app = std::make_unique<AppState>(platform);
  }

  // The files opened other than once, with their counts; empty when every file in `expected` was
  // opened exactly once and no other file was opened.
  std::map<std::string, int> OpenedOtherThanOnce(const std::vector<std::string>& expected) const {
    std::map<std::string, int> wrong;
    for (const std::string& path : expected) {
      if (files.OpenCount(path) != 1) wrong[path] = files.OpenCount(path);
    }
    for (const auto& [path, count] : files.OpenCounts()) {
      if (std::find(expected.begin(), expected.end(), path) == expected.end()) wrong[path] = count;
    }
    return wrong;
  }

  VirtualClock clock;
  RecordingShell shell;
  MemoryFileSystem files;
  RecordingDevice device;  // outlives the player
  NullMidiSynth synth;
  NullVideoDecoder decoder;
  std::unique_ptr<AppState> app;
};

}  // namespace kq::testing
