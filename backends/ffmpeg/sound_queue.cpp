// The decoded-sound queue.
#include "ffmpeg/sound_queue.h"

#include <algorithm>
#include <cstring>

namespace kq {

// Hands decoded sound from the pushing thread to the mixing thread under one mutex. Push appends
// at the back, and Render advances read_ instead of moving samples.
void SoundQueue::Push(const float* stereo, size_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Taken samples are dropped from the front once they make up half the buffer.
  if (read_ > 0 && read_ * 2 >= samples_.size()) {
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(read_));
    read_ = 0;
  }
  samples_.insert(samples_.end(), stereo, stereo + 2 * frames);
  size_t queued = (samples_.size() - read_) / 2;
  // Skips the oldest frames: with a limit of 100 and 120 queued, read_ moves on by 40 values.
  if (queued > maxFrames_) read_ += 2 * (queued - maxFrames_);
}

void SoundQueue::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  samples_.clear();
  read_ = 0;
}

size_t SoundQueue::QueuedFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return (samples_.size() - read_) / 2;
}

void SoundQueue::Render(float* stereo, int frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t available = (samples_.size() - read_) / 2;
  size_t count = std::min(available, static_cast<size_t>(frames));
  if (count > 0) std::memcpy(stereo, samples_.data() + read_, sizeof(float) * 2 * count);
  read_ += 2 * count;
}

}  // namespace kq
