// Loading the FFmpeg module at the first clip.
#include "ffmpeg/module_video_decoder.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_system.h"
#include "modules/backend_module.h"

namespace kq {

// Passes clip calls on to a decoder that a module supplies, loaded at the first Open. The mixer
// can hold the sound source from the start: it renders silence until Load publishes the real one.
// The release store pairs with the acquire load here, so the mixing thread sees a fully built
// decoder.
void ModuleVideoDecoder::ForwardedSound::Render(float* stereo, int frames) {
  MixerSource* real = source.load(std::memory_order_acquire);
  if (real != nullptr) {
    real->Render(stereo, frames);
  } else if (frames > 0) {
    std::memset(stereo, 0, 2 * static_cast<size_t>(frames) * sizeof(float));
  }
}

bool ModuleVideoDecoder::Load() {
  // One attempt only: after a failure, later clips are refused without another try or message.
  if (tried_) return decoder_ != nullptr;
  tried_ = true;
  std::string error;
  using Create = VideoDecoder* (*)();
  Create create = reinterpret_cast<Create>(LoadModuleEntry(FFMPEG_MODULE, FFMPEG_MODULE_ENTRY, error));
  if (create == nullptr) {
    std::fprintf(stderr, "kq: cannot load the video decoder (%s); clips do not play\n", error.c_str());
    return false;
  }
  decoder_.reset(create());
  if (decoder_ != nullptr) sound_.source.store(decoder_->Sound(), std::memory_order_release);
  return decoder_ != nullptr;
}

bool ModuleVideoDecoder::Open(std::unique_ptr<FileStream> file, const std::string& name, int outputRate) {
  if (!Load()) return false;
  return decoder_->Open(std::move(file), name, outputRate);
}

bool ModuleVideoDecoder::Advance(int64_t clipMicroseconds, VideoFrame& frame) {
  // Before a successful load there is no picture, so this is false.
  return decoder_ != nullptr && decoder_->Advance(clipMicroseconds, frame);
}

void ModuleVideoDecoder::Close() {
  if (decoder_ != nullptr) decoder_->Close();
}

}  // namespace kq
