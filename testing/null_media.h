// Stand-ins for the MIDI synthesiser and the video decoder: silent, with what they were asked kept
// for tests to look at. Used where no backend is linked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/midi_synth.h"
#include "media/mixer.h"
#include "media/video_decoder.h"

namespace kq {

// Messages kept by NullMidiSynth; later ones are counted only.
constexpr size_t NULL_SYNTH_MAX_MESSAGES = 100000;

struct SynthMessage {
  uint64_t frame = 0;  // frames rendered before the message came
  int channel = 0;
  uint8_t command = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

class NullMidiSynth final : public MidiSynth {
 public:
  bool Open(int outputRate) override;
  void Prepare(int) override { ++prepareCount; }
  bool Ready() const override { return ready; }
  void ChannelMessage(int channel, uint8_t command, uint8_t data1, uint8_t data2) override;
  void SystemExclusive(std::span<const uint8_t> data) override;
  void Render(float* stereo, int frames) override;

  // The note-ons (velocity above 0) kept, in order.
  std::vector<SynthMessage> NoteOns() const;

  bool ready = true;  // false: stands for a soundfont still loading
  int prepareCount = 0;
  int openCount = 0;
  int outputRate = 0;
  uint64_t renderedFrames = 0;
  uint64_t messageCount = 0;
  uint64_t sysexCount = 0;
  std::vector<SynthMessage> messages;
};

class NullVideoDecoder final : public VideoDecoder {
 public:
  // Opens any file that is not empty as a silent clip of `clipMicroseconds` with a 2 x 2 black
  // picture.
  bool Open(std::unique_ptr<FileStream> file, const std::string& name, int outputRate) override;
  bool Advance(int64_t clipMicroseconds, VideoFrame& frame) override;
  void Close() override { open = false; }
  MixerSource* Sound() override { return &silence_; }

  int64_t clipMicroseconds = 1000000;
  bool open = false;
  int openCount = 0;
  std::string lastPath;

 private:
  class Silence final : public MixerSource {
   public:
    void Render(float*, int) override {}
  };
  Silence silence_;
};

}  // namespace kq
