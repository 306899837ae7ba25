// Sound and music: 10 ms of mixed output (441 frames) with seven sound effects playing and MIDI
// synthesised by FluidSynth from a dense 16-channel song, as the audio device pulls it; the goal is
// under 1 ms on one core. Also the two parts on their own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fluidsynth/fluid_midi_synth.h"
#include "media/midi_music.h"
#include "media/mixer.h"
#include "support/midi_writer.h"
#include "support/tone_clip.h"

namespace {

using kq::testing::MakeToneClip;

constexpr int TEN_MS = 441;

// Sixteen channels, each with its own instrument, playing a three-note chord on every quarter.
std::shared_ptr<const kq::MidiSong> DenseSong() {
  kq::testing::MidiTrack track;
  for (int channel = 0; channel < 16; ++channel) {
    track.events.push_back({0, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(channel * 7)}});
  }
  for (int beat = 0; beat < 32; ++beat) {
    for (int channel = 0; channel < 16; ++channel) {
      for (int note = 0; note < 3; ++note) {
        track.events.push_back({0, kq::testing::MidiNoteOn(channel, 48 + channel + 4 * note, 90)});
      }
    }
    for (int channel = 0; channel < 16; ++channel) {
      for (int note = 0; note < 3; ++note) {
        uint32_t delta = channel == 0 && note == 0 ? 96 : 0;
        track.events.push_back({delta, kq::testing::MidiNoteOff(channel, 48 + channel + 4 * note)});
      }
    }
  }
  auto song = std::make_shared<kq::MidiSong>();
  kq::ReadMidiFile(kq::testing::WriteMidiFile(0, 96, {track}), *song);
  return song;
}

void StartClips(kq::Mixer& mixer) {
  const kq::SharedSoundClip clips[] = {MakeToneClip(44100, 1, 120), MakeToneClip(22050, 1, 120),
                                       MakeToneClip(11025, 1, 120), MakeToneClip(44100, 2, 120),
                                       MakeToneClip(22050, 2, 120), MakeToneClip(48000, 1, 120),
                                       MakeToneClip(8000, 1, 120)};
  for (const kq::SharedSoundClip& clip : clips) mixer.PlayOnce(clip);
}

void Run(benchmark::State& state, bool clips, bool midi) {
  kq::Mixer mixer;
  kq::FluidMidiSynth synth;
  kq::MidiMusic music(&synth, mixer.OutputRate());
  if (clips) StartClips(mixer);
  if (midi) {
    if (kq::FindGeneralMidiSoundfont().empty()) {
      state.SkipWithError("no General MIDI soundfont installed");
      return;
    }
    music.Start(kq::MIDI_PLAYER_MUSIC, DenseSong(), true, true, false);
    mixer.SetSource(kq::MIXER_SOURCE_MIDI, &music);
  }
  std::vector<float> out(2 * TEN_MS);
  for (int i = 0; i < 100; ++i) mixer.Mix(out.data(), TEN_MS);  // past the attacks of the first chord
  for (auto _ : state) {
    mixer.Mix(out.data(), TEN_MS);
    benchmark::DoNotOptimize(out.data());
  }
  mixer.SetSource(kq::MIXER_SOURCE_MIDI, nullptr);
}

void BM_TenMillisecondsSevenClipsAndMidi(benchmark::State& state) { Run(state, true, true); }
void BM_TenMillisecondsSevenClips(benchmark::State& state) { Run(state, true, false); }
void BM_TenMillisecondsMidi(benchmark::State& state) { Run(state, false, true); }

}  // namespace

BENCHMARK(BM_TenMillisecondsSevenClipsAndMidi)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenMillisecondsSevenClips)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenMillisecondsMidi)->Unit(benchmark::kMicrosecond);
