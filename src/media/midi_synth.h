// The MIDI synthesiser behind the two music players: channel messages in, stereo sound out at the
// mixer's rate. The FluidSynth backend makes the sound; NullMidiSynth (testing/null_media.h) stands in for
// tests. Sequencing (timing, looping, stopping) is done by MidiMusic in the core.
#pragma once

#include <cstdint>
#include <span>

namespace kq {

// Two players of 16 channels each: the media window's on 0..15, the music player's on 16..31.
constexpr int MIDI_SYNTH_CHANNELS = 32;
// The General MIDI percussion channel of each player (channel 10 counted from 1).
constexpr int MIDI_DRUM_CHANNEL = 9;

class MidiSynth {
 public:
  virtual ~MidiSynth() = default;

  // Prepares the synthesiser to render at `outputRate` frames per second, with channel 9 of every
  // 16 as percussion. Called once before any other call. False when it cannot make sound (no
  // soundfont, say): the other calls are then accepted and render silence.
  virtual bool Open(int outputRate) = 0;

  // Starts getting ready for Open(outputRate) without waiting (a soundfont loading on a thread of
  // its own, say); Open then waits only for what is left. Later calls do nothing.
  virtual void Prepare(int /*outputRate*/) {}
  // True once Open would not wait any more (ready, or known to fail).
  virtual bool Ready() const { return true; }

  // One channel message to `channel` (0..MIDI_SYNTH_CHANNELS-1): `command` is the status byte's
  // upper half (0x80 note off .. 0xE0 pitch bend), `data1` and `data2` its data bytes.
  virtual void ChannelMessage(int channel, uint8_t command, uint8_t data1, uint8_t data2) = 0;

  // A system-exclusive message: the bytes after F0, without the closing F7.
  virtual void SystemExclusive(std::span<const uint8_t> data) = 0;

  // Writes `frames` interleaved stereo frames (2 * frames floats). Called with the caller's lock
  // held, on the thread that mixes.
  virtual void Render(float* stereo, int frames) = 0;
};

}  // namespace kq
