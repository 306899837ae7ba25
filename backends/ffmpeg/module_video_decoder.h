// The video decoder the programs use: the FFmpeg module, loaded when the first clip is opened.
#pragma once

#include <atomic>
#include <memory>

#include "media/mixer.h"
#include "media/video_decoder.h"

namespace kq {

class ModuleVideoDecoder final : public VideoDecoder {
 public:
  ModuleVideoDecoder() = default;
  ModuleVideoDecoder(const ModuleVideoDecoder&) = delete;
  ModuleVideoDecoder& operator=(const ModuleVideoDecoder&) = delete;

  // Loads the module first if need be; without it one line goes to stderr and no clip opens.
  bool Open(std::unique_ptr<FileStream> file, const std::string& name, int outputRate) override;
  bool Advance(int64_t clipMicroseconds, VideoFrame& frame) override;
  void Close() override;
  // The module's sound once it is loaded, silence before.
  MixerSource* Sound() override { return &sound_; }

 private:
  class ForwardedSound final : public MixerSource {
   public:
    void Render(float* stereo, int frames) override;
    std::atomic<MixerSource*> source{nullptr};
  };

  bool Load();

  std::unique_ptr<VideoDecoder> decoder_;
  bool tried_ = false;
  ForwardedSound sound_;
};

}  // namespace kq
