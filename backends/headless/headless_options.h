// Command-line options of kqheadless.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kq {

struct ScriptedKey {
  uint64_t step = 0;  // applied before this step (counted from 1)
  int code = 0;
  bool down = false;
};

struct ScriptedMenu {
  uint64_t step = 0;
  int commandId = 0;
  bool hasPath = false;  // absent: the dialog is cancelled
  std::string path;
};

struct FrameRequest {
  uint64_t step = 0;  // the frame drawn after this step (counted from 1)
  std::string file;   // the PNG to write it to
};

struct HeadlessOptions {
  std::string directory;  // the folder or archive started in
  uint64_t steps = 120;
  int batch = 1;
  int width = 640;
  int height = 480;
  std::vector<ScriptedKey> keys;
  std::vector<ScriptedMenu> menus;
  std::vector<FrameRequest> frames;
  std::string stateFile;  // "-": stdout; empty: no report
  std::string audioFile;  // the mixed sound as a WAV file; empty: none
  std::string videoFile;  // every frame and the mixed sound as a video file; empty: none
  int videoWidth = 0;     // the video's picture size; 0: the --size
  int videoHeight = 0;
  bool videoLossless = false;
  std::string memoryFile;  // resident memory samples; empty: none
  bool noGl = false;
  bool help = false;
};

// Parses argv; on failure returns false with the reason in `error`.
bool ParseHeadlessOptions(int argc, char** argv, HeadlessOptions& options, std::string& error);

extern const char* const HEADLESS_USAGE;

}  // namespace kq
