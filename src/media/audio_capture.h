// Pulls the mixer on a virtual clock, as a sound card would in real time: the frames due at the
// mixer's rate for the time passed, with no drift (the headless runner's --audio).
#pragma once

#include <cstdint>
#include <vector>

#include "media/audio_sink.h"

namespace kq {

struct AudioCapture final : AudioSink {
  // Takes the mixer that Pull mixes from; the rate is the mixer's own.
  bool Open(Mixer* mixer, int rate) override;
  void Close() override { source = nullptr; }
  // PullAudio from the open mixer; nothing when none is open.
  void Pull(uint64_t nowMicroseconds);

  Mixer* source = nullptr;
  uint64_t startMicroseconds = 0;
  uint64_t framesPulled = 0;
  bool keep = false;             // keep what was mixed, or only run the mixer
  std::vector<int16_t> samples;  // interleaved stereo, when kept
};

// Frames due after `elapsedMicroseconds` at `rate`: the product rounded to the nearest frame.
uint64_t FramesDue(uint64_t elapsedMicroseconds, int rate);

// Mixes the frames due at `nowMicroseconds` that were not pulled yet.
void PullAudio(Mixer& mixer, AudioCapture& capture, uint64_t nowMicroseconds);

}  // namespace kq
