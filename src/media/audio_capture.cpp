// Pulling the mixer on virtual time.
#include "media/audio_capture.h"

#include <algorithm>

#include "media/mixer.h"

namespace kq {
namespace {

// Elapsed virtual time gives a total of frames due, and only the shortfall against framesPulled is
// mixed, in blocks that fit the stack buffer, so rounding errors do not add up from pull to pull.
constexpr uint64_t PULL_BLOCK_FRAMES = 4096;

}  // namespace

bool AudioCapture::Open(Mixer* mixer, int) {
  source = mixer;
  return mixer != nullptr;
}

void AudioCapture::Pull(uint64_t nowMicroseconds) {
  if (source != nullptr) PullAudio(*source, *this, nowMicroseconds);
}

uint64_t FramesDue(uint64_t elapsedMicroseconds, int rate) {
  // Adding half the divisor rounds to the nearest frame: 1000 microseconds at 44100 give 44600000
  // / 1000000 = 44.
  return (elapsedMicroseconds * static_cast<uint64_t>(rate) + 500000) / 1000000;
}

void PullAudio(Mixer& mixer, AudioCapture& capture, uint64_t nowMicroseconds) {
  if (nowMicroseconds < capture.startMicroseconds) return;
  uint64_t due = FramesDue(nowMicroseconds - capture.startMicroseconds, mixer.OutputRate());
  int16_t scratch[2 * PULL_BLOCK_FRAMES];
  while (capture.framesPulled < due) {
    uint64_t count = std::min(PULL_BLOCK_FRAMES, due - capture.framesPulled);
    mixer.MixInt16(scratch, static_cast<int>(count));
    if (capture.keep) capture.samples.insert(capture.samples.end(), scratch, scratch + 2 * count);
    capture.framesPulled += count;
  }
}

}  // namespace kq
