// Makes short test clips with the ffmpeg program (a test pattern and a sine tone), in the
// containers and codecs the player's content uses, and decodes video files back with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Every frame of the first picture stream as RGB (rows from the top, frames one after another; none
// dropped or repeated); false when ffmpeg failed.
bool DecodeClipPictures(const std::string& path, std::vector<uint8_t>& rgb);

// The first sound stream as interleaved 16-bit stereo at `rate`; false when ffmpeg failed.
bool DecodeClipSound(const std::string& path, int rate, std::vector<int16_t>& stereo);

// ffprobe's line for each stream ("codec_name=h264|codec_type=video|width=640|..."); empty when it
// failed.
std::string ProbeClipStreams(const std::string& path);

}  // namespace kq::testing
