// The video decoder on FFmpeg: AVI, MPG, WMV (and the other containers FFmpeg reads) with the
// codecs it decodes; pictures as RGBA at the clip's own pace, sound into the mixer.
#pragma once

#include <memory>
#include <string>

#include "ffmpeg/sound_queue.h"
#include "media/video_decoder.h"

namespace kq {

// Sound decoded ahead of the clip's time, so the mixer never waits for the decoder.
constexpr int64_t VIDEO_SOUND_LEAD_MICROSECONDS = 250000;
// At most this much sound (seconds) waits for the mixer.
constexpr int VIDEO_SOUND_QUEUE_SECONDS = 60;

class FfmpegVideoDecoder final : public VideoDecoder {
 public:
  FfmpegVideoDecoder();
  ~FfmpegVideoDecoder() override;
  FfmpegVideoDecoder(const FfmpegVideoDecoder&) = delete;
  FfmpegVideoDecoder& operator=(const FfmpegVideoDecoder&) = delete;

  bool Open(std::unique_ptr<FileStream> file, const std::string& name, int outputRate) override;
  bool Advance(int64_t clipMicroseconds, VideoFrame& frame) override;
  void Close() override;
  MixerSource* Sound() override { return &sound_; }

  // The open clip's streams (tests).
  bool HasPicture() const;
  bool HasSound() const;

  struct Clip;

 private:
  std::unique_ptr<Clip> clip_;
  SoundQueue sound_;
};

}  // namespace kq
