// Mixer: one second of 44.1 kHz output from eight busy channels (a loop and seven one-shots at
// several rates, mono and stereo) and a pulled source, in 1024-frame buffers as the audio device asks;
// and the cost of one play of a long clip on the main thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "media/mixer.h"

namespace {

constexpr int BUFFER_FRAMES = 1024;

kq::SharedSoundClip Tone(uint32_t rate, uint16_t channels, float seconds) {
  auto clip = std::make_shared<kq::SoundClip>();
  clip->format.formatTag = kq::WAV_FORMAT_PCM;
  clip->format.channels = channels;
  clip->format.samplesPerSecond = rate;
  clip->format.bitsPerSample = 16;
  clip->frameCount = static_cast<uint32_t>(rate * seconds);
  clip->samples.resize(static_cast<size_t>(clip->frameCount) * channels);
  for (size_t i = 0; i < clip->samples.size(); ++i)
    clip->samples[i] = 0.1f * std::sin(0.01f * static_cast<float>(i));
  return clip;
}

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
  return {Tone(22050, 1, 0.5f), Tone(44100, 2, 2.0f), Tone(22050, 1, 2.0f), Tone(11025, 1, 2.0f),
          Tone(48000, 2, 2.0f), Tone(8000, 1, 2.0f),  Tone(44100, 1, 2.0f), Tone(32000, 2, 2.0f)};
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
  const kq::SharedSoundClip clip = Tone(44100, 2, 60.0f);
  kq::Mixer mixer;
  for (auto _ : state) benchmark::DoNotOptimize(mixer.PlayOnce(clip));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_MixOneSecondFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixOneSecondInt16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaySixtySecondStereoClip)->Unit(benchmark::kMicrosecond);

}  // namespace
