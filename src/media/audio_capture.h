// Pulls the mixer on a virtual clock, as a sound card would in real time: the frames due at the
// mixer's rate for the time passed, with no drift (the headless runner's --audio).
#pragma once

#include <cstdint>
#include <vector>

namespace kq {

class Mixer;

struct AudioCapture {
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
