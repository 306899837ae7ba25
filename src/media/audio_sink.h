// Where the mixed sound goes: an output that pulls 16-bit stereo from the mixer at the mixer's rate
// (the sound card in the desktop player, the virtual-time capture in the headless one).
#pragma once

namespace kq {

class Mixer;

class AudioSink {
 public:
  virtual ~AudioSink() = default;

  // Starts pulling from `mixer` at `rate` frames per second. False when there is nowhere for the
  // sound to go; the player then runs silently.
  virtual bool Open(Mixer* mixer, int rate) = 0;
  // Stops pulling; the mixer may go once this returns.
  virtual void Close() = 0;
};

}  // namespace kq
