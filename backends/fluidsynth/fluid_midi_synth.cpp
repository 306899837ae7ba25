// FluidSynth synthesiser: settings, the soundfont search, channel messages and rendering.
#include "fluidsynth/fluid_midi_synth.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <cstdio>

namespace kq {
namespace {

// Loud enough beside the sound effects without clipping a full General MIDI arrangement.
constexpr double SYNTH_GAIN = 0.5;

// The empty check comes first, so an unset path is turned down without asking the system.
bool Readable(const std::string& path) { return !path.empty() && access(path.c_str(), R_OK) == 0; }

// FluidSynth's warnings (missing presets and the like) are not the user's business.
void QuietLogs() {
  // FluidSynth's log functions are set for the whole process, so setting them once covers
  // synthesisers made later.
  static bool done = false;
  if (done) return;
  done = true;
  // A null function drops messages of that level. FLUID_ERR and FLUID_PANIC are not touched, so
  // real failures are still logged.
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
}

}  // namespace

std::vector<std::string> SoundfontCandidates() {
  return {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
          "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
          "/usr/share/soundfonts/default.sf2"};
}

std::string FindGeneralMidiSoundfont() {
  for (const std::string& path : SoundfontCandidates()) {
    if (Readable(path)) return path;
  }
  std::string fallback;
  // These settings exist just to read FluidSynth's configured default and are deleted before
  // returning; Open makes its own.
  if (fluid_settings_t* settings = new_fluid_settings()) {
    char* path = nullptr;
    // fluid_settings_dupstr allocates the string, so it is copied into `fallback` before
    // fluid_free releases it.
    if (fluid_settings_dupstr(settings, "synth.default-soundfont", &path) == FLUID_OK && path != nullptr) {
      if (Readable(path)) fallback = path;
      fluid_free(path);
    }
    delete_fluid_settings(settings);
  }
  return fallback;
}

FluidMidiSynth::~FluidMidiSynth() {
  // The synthesiser goes before the settings, because it was made from them and may use them for
  // as long as it exists.
  if (synth_ != nullptr) delete_fluid_synth(synth_);
  if (settings_ != nullptr) delete_fluid_settings(settings_);
}

bool FluidMidiSynth::Open(int outputRate) {
  // A repeated call loads nothing again: it reports whether the earlier one got as far as setting
  // `loaded_`.
  if (synth_ != nullptr) return !loaded_.empty();
  QuietLogs();
  std::string soundfont = soundfont_.empty() ? FindGeneralMidiSoundfont() : soundfont_;
  if (!Readable(soundfont)) {
    std::fprintf(stderr,
                 "kq: no General MIDI soundfont found (install fluid-soundfont-gm); music is silent\n");
    return false;
  }
  settings_ = new_fluid_settings();
  if (settings_ == nullptr) return false;
  // The settings must be in place before new_fluid_synth, which reads the sample rate and the
  // channel count when it creates the synthesiser.
  fluid_settings_setnum(settings_, "synth.sample-rate", outputRate);
  fluid_settings_setint(settings_, "synth.midi-channels", MIDI_SYNTH_CHANNELS);
  fluid_settings_setint(settings_, "synth.cpu-cores", 1);
  fluid_settings_setint(settings_, "synth.lock-memory", 0);
  fluid_settings_setnum(settings_, "synth.gain", SYNTH_GAIN);
  synth_ = new_fluid_synth(settings_);
  if (synth_ == nullptr) return false;
  if (fluid_synth_sfload(synth_, soundfont.c_str(), 1) == FLUID_FAILED) {
    std::fprintf(stderr, "kq: cannot load the soundfont %s; music is silent\n", soundfont.c_str());
    return false;
  }
  // The remainder gives each block of 16 channels its own drum channel: MIDI_DRUM_CHANNEL itself,
  // then that number plus 16, and so on.
  for (int channel = 0; channel < MIDI_SYNTH_CHANNELS; ++channel) {
    fluid_synth_set_channel_type(
        synth_, channel, channel % 16 == MIDI_DRUM_CHANNEL ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
  }
  // This follows the load and the channel types, so that each channel picks a preset from this
  // soundfont that suits its type.
  fluid_synth_program_reset(synth_);
  // Set last, since a non-empty `loaded_` is what lets the message and render methods touch
  // `synth_`.
  loaded_ = soundfont;
  return true;
}

void FluidMidiSynth::ChannelMessage(int channel, uint8_t command, uint8_t data1, uint8_t data2) {
  if (loaded_.empty() || channel < 0 || channel >= MIDI_SYNTH_CHANNELS) return;
  switch (command) {
    case 0x80:
      fluid_synth_noteoff(synth_, channel, data1);
      break;
    case 0x90:
      // In MIDI a note-on with velocity 0 means note-off.
      if (data2 == 0) {
        fluid_synth_noteoff(synth_, channel, data1);
      } else {
        fluid_synth_noteon(synth_, channel, data1, data2);
      }
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth_, channel, data1, data2);
      break;
    case 0xB0:
      fluid_synth_cc(synth_, channel, data1, data2);
      break;
    case 0xC0:
      fluid_synth_program_change(synth_, channel, data1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth_, channel, data1);
      break;
    case 0xE0:
      // Two 7-bit halves, low one first, make a 14-bit bend: 0x00 and 0x40 give 64 << 7 = 8192,
      // the centre position.
      fluid_synth_pitch_bend(synth_, channel, data1 | data2 << 7);
      break;
    default:
      break;
  }
}

void FluidMidiSynth::SystemExclusive(std::span<const uint8_t> data) {
  if (loaded_.empty() || data.empty()) return;
  fluid_synth_sysex(synth_, reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()),
                    nullptr, nullptr, nullptr, 0);
}

void FluidMidiSynth::Render(float* stereo, int frames) {
  if (loaded_.empty() || frames <= 0) return;
  // Both channels go into one interleaved buffer: left starts at 0, right at 1, each stepping by
  // 2, so frame 3 fills elements 6 and 7.
  fluid_synth_write_float(synth_, frames, stereo, 0, 2, stereo, 1, 2);
}

}  // namespace kq
