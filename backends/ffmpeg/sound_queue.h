// A queue of decoded stereo sound between the decoding (main) thread and the mixing thread: the
// mixer's video source.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "media/mixer.h"

namespace kq {

class SoundQueue final : public MixerSource {
 public:
  // At most `maxFrames` wait; pushing more drops the oldest.
  explicit SoundQueue(size_t maxFrames) : maxFrames_(maxFrames) {}

  void Push(const float* stereo, size_t frames);
  void Clear();
  size_t QueuedFrames() const;

  // Takes what is queued, silence after it.
  void Render(float* stereo, int frames) override;

 private:
  const size_t maxFrames_;
  mutable std::mutex mutex_;
  std::vector<float> samples_;  // interleaved; the first `read_` values are already taken
  size_t read_ = 0;
};

}  // namespace kq
