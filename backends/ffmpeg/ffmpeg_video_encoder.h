// Video export on FFmpeg's encoders: RGBA pictures at a fixed frame rate and 16-bit stereo sound
// into an MP4 file (H.264 and AAC), a Matroska file (H.264 and Opus) or a WebM file (VP9 and Opus).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ffmpeg/video_encoder.h"

namespace kq {

// The container's muxer for a file name ("mp4", "matroska", "webm"), or null for an unknown
// extension; letter case is ignored.
const char* VideoMuxerFor(const std::string& path);

class FfmpegVideoEncoder final : public VideoEncoder {
 public:
  FfmpegVideoEncoder();
  ~FfmpegVideoEncoder() override;
  FfmpegVideoEncoder(const FfmpegVideoEncoder&) = delete;
  FfmpegVideoEncoder& operator=(const FfmpegVideoEncoder&) = delete;

  bool Open(const VideoExportSettings& settings, std::string& error) override;
  bool AddPicture(const uint8_t* rgba, int count, std::string& error) override;
  bool AddSound(const int16_t* stereo, size_t frames, std::string& error) override;
  bool Finish(std::string& error) override;

  // The codecs chosen by Open (for messages and tests).
  std::string VideoCodecName() const;
  std::string AudioCodecName() const;

  struct Output;

 private:
  std::unique_ptr<Output> out_;
};

}  // namespace kq
