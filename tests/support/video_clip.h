// Makes short test clips with the ffmpeg program (a test pattern and a sine tone), in the
// containers and codecs the player's content uses.
#pragma once

#include <string>

namespace kq::testing {

struct ClipSpec {
  std::string videoCodec = "mpeg4";      // empty: no pictures
  std::string audioCodec = "pcm_s16le";  // empty: no sound
  int width = 64;
  int height = 48;
  int framesPerSecond = 10;
  double seconds = 0.5;
  int toneHz = 440;
};

// True when the ffmpeg program can be run.
bool HaveFfmpegProgram();

// Writes the clip to `path` (the container follows the extension); false when ffmpeg failed.
bool MakeClip(const std::string& path, const ClipSpec& options = {});

}  // namespace kq::testing
