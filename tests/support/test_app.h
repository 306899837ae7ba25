// A whole player for tests: virtual clock, recording shell, file system on a folder, no device.
#pragma once

#include <memory>
#include <string>

#include "app/app_state.h"
#include "base/clock.h"
#include "base/native_file_system.h"
#include "support/recording_shell.h"

namespace kq::testing {

struct TestApp {
  // The player starts in `directory` (an absolute path).
  explicit TestApp(const std::string& directory, const std::string& executablePath = "/usr/bin/kqtest")
      : files(directory) {
    Platform platform;
    platform.clock = &clock;
    platform.shell = &shell;
    platform.files = &files;
    platform.executablePath = executablePath;
    app = std::make_unique<AppState>(platform);
  }

  AppState& operator*() { return *app; }
  AppState* operator->() { return app.get(); }

  VirtualClock clock;
  RecordingShell shell;
  NativeFileSystem files;
  std::unique_ptr<AppState> app;
};

}  // namespace kq::testing
