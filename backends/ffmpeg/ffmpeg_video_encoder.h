// Video export on FFmpeg's encoders: RGBA pictures at a fixed frame rate and 16-bit stereo sound
// into an MP4 file (H.264 and AAC), a Matroska file (H.264 and Opus) or a WebM file (VP9 and Opus).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kq {

struct VideoExportSettings {
  std::string path;      // the extension picks the container: .mp4, .mkv or .webm
  int pictureWidth = 0;  // the pictures handed in
  int pictureHeight = 0;
  int width = 0;  // the file's pictures (scaled when it differs)
  int height = 0;
  int framesPerSecond = 60;
  int sampleRate = 44100;  // of the sound handed in
  // Pictures kept exactly (RGB coded losslessly); the sound stays lossy.
  bool lossless = false;
};

// The container's muxer for a file name ("mp4", "matroska", "webm"), or null for an unknown
// extension; letter case is ignored.
const char* VideoMuxerFor(const std::string& path);

class FfmpegVideoEncoder {
 public:
  FfmpegVideoEncoder();
  ~FfmpegVideoEncoder();
  FfmpegVideoEncoder(const FfmpegVideoEncoder&) = delete;
  FfmpegVideoEncoder& operator=(const FfmpegVideoEncoder&) = delete;

  // Picks the codecs, opens them and creates the file; false with the reason (the file is not
  // created when a codec is missing or refuses the settings).
  bool Open(const VideoExportSettings& settings, std::string& error);
  // Adds `count` frames showing one picture (pictureWidth x pictureHeight RGBA, top row first).
  bool AddPicture(const uint8_t* rgba, int count, std::string& error);
  // Adds interleaved stereo sound at the settings' rate.
  bool AddSound(const int16_t* stereo, size_t frames, std::string& error);
  // Encodes what is still held and ends the file; false with the reason.
  bool Finish(std::string& error);

  // The codecs chosen by Open (for messages and tests).
  std::string VideoCodecName() const;
  std::string AudioCodecName() const;

  struct Output;

 private:
  std::unique_ptr<Output> out_;
};

}  // namespace kq
