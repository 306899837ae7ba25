// The MIDI synthesiser on FluidSynth: 32 channels with a General MIDI soundfont found on the
// system, rendered into the mixer (FluidSynth's own audio drivers are not used).
#pragma once

#include <string>
#include <vector>

#include "media/midi_synth.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace kq {

// Where General MIDI soundfonts are looked for, in order (FluidSynth's own default comes after).
std::vector<std::string> SoundfontCandidates();

// The first candidate that is a readable file, FluidSynth's configured default next; empty when
// none is.
std::string FindGeneralMidiSoundfont();

class FluidMidiSynth final : public MidiSynth {
 public:
  FluidMidiSynth() = default;
  // `soundfont`: the soundfont to load instead of looking for one (tests).
  explicit FluidMidiSynth(std::string soundfont) : soundfont_(std::move(soundfont)) {}
  ~FluidMidiSynth() override;
  FluidMidiSynth(const FluidMidiSynth&) = delete;
  FluidMidiSynth& operator=(const FluidMidiSynth&) = delete;

  // Creates the synthesiser and loads the soundfont. Without one, one line goes to stderr and the
  // synthesiser stays silent.
  bool Open(int outputRate) override;
  void ChannelMessage(int channel, uint8_t command, uint8_t data1, uint8_t data2) override;
  void SystemExclusive(std::span<const uint8_t> data) override;
  void Render(float* stereo, int frames) override;

  // The soundfont loaded; empty before Open or when none was found.
  const std::string& Soundfont() const { return loaded_; }

 private:
  std::string soundfont_;
  std::string loaded_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
};

}  // namespace kq
