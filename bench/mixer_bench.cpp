// Mixer: one second of 44.1 kHz output from eight busy channels (a loop and seven one-shots at
// several rates, mono and stereo) and a pulled source, in 1024-frame buffers as the audio device asks;
// and the cost of one play of a long clip on the main thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "media/mixer.h"
#include "support/tone_clip.h"

namespace {

using kq::testing::MakeToneClip;

constexpr int BUFFER_FRAMES = 1024;

class Hum : public kq::MixerSource {
 public:
  void Render(float* stereo, int frames) override {
    for (int i = 0; i < 2 * frames; ++i) stereo[i] = 0.01f;
  }
};

// Starts the loop and seven one-shots long enough to sound for the whole second.
void StartEight(kq::Mixer& mixer, const std::vector<kq::SharedSoundClip>& clips) {
  mixer.PlayLooping(clips[0]);
  for (size_t i = 1; i < clips.size(); ++i) mixer.PlayOnce(clips[i]);
}

std::vector<kq::SharedSoundClip> EightClips() {
  return {MakeToneClip(22050, 1, 0.5f), MakeToneClip(44100, 2, 2.0f), MakeToneClip(22050, 1, 2.0f),
          MakeToneClip(11025, 1, 2.0f), MakeToneClip(48000, 2, 2.0f), MakeToneClip(8000, 1, 2.0f),
          MakeToneClip(44100, 1, 2.0f), MakeToneClip(32000, 2, 2.0f)};
}

template <typename Sample, void (kq::Mixer::*MixCall)(Sample*, int)>
void MixOneSecond(benchmark::State& state) {
  std::vector<kq::SharedSoundClip> clips = EightClips();
  Hum hum;
  std::vector<Sample> buffer(2 * BUFFER_FRAMES);
  for (auto _ : state) {
    state.PauseTiming();
    kq::Mixer mixer;
    mixer.SetSource(kq::MIXER_SOURCE_MIDI, &hum);
    StartEight(mixer, clips);
    state.ResumeTiming();
    for (int done = 0; done < kq::MIXER_DEFAULT_RATE; done += BUFFER_FRAMES) {
      (mixer.*MixCall)(buffer.data(), BUFFER_FRAMES);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kq::MIXER_DEFAULT_RATE);
}

void BM_MixOneSecondFloat(benchmark::State& state) { MixOneSecond<float, &kq::Mixer::Mix>(state); }
void BM_MixOneSecondInt16(benchmark::State& state) { MixOneSecond<int16_t, &kq::Mixer::MixInt16>(state); }

// One play of a 60-second stereo 44.1 kHz clip (21 MB of samples), as a movie's sound key makes it:
// the plays rotate over the seven one-shot channels, each cutting what its channel held.
void BM_PlaySixtySecondStereoClip(benchmark::State& state) {
  const kq::SharedSoundClip clip = MakeToneClip(44100, 2, 60.0f);
  kq::Mixer mixer;
  for (auto _ : state) benchmark::DoNotOptimize(mixer.PlayOnce(clip));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_MixOneSecondFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixOneSecondInt16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaySixtySecondStereoClip)->Unit(benchmark::kMicrosecond);

}  // namespace
