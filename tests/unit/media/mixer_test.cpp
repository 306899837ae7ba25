// Mixer: the channel rotation and the channel kept for looping, where a play starts and ends, rate
// conversion, adding and clipping, 16-bit output, clips shared by plays and kept alive by their
// channels, also while another thread mixes, and the pulled sources.
#include "media/mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "formats/wav_reader.h"
#include "support/wav_fixture.h"

namespace kq {
namespace {

SoundClip ClipData(uint32_t rate, uint16_t channels, std::vector<float> samples) {
  SoundClip clip;
  clip.format.formatTag = WAV_FORMAT_PCM;
  clip.format.channels = channels;
  clip.format.samplesPerSecond = rate;
  clip.format.bitsPerSample = 16;
  clip.frameCount = static_cast<uint32_t>(samples.size() / channels);
  clip.samples = std::move(samples);
  return clip;
}

SharedSoundClip Shared(SoundClip clip) { return std::make_shared<const SoundClip>(std::move(clip)); }

SharedSoundClip Clip(uint32_t rate, uint16_t channels, std::vector<float> samples) {
  return Shared(ClipData(rate, channels, std::move(samples)));
}

SoundClip ConstantData(float value, uint32_t frames, uint32_t rate = MIXER_DEFAULT_RATE) {
  return ClipData(rate, 1, std::vector<float>(frames, value));
}

SharedSoundClip Constant(float value, uint32_t frames, uint32_t rate = MIXER_DEFAULT_RATE) {
  return Shared(ConstantData(value, frames, rate));
}

// Mixes `frames` frames and returns the left side.
std::vector<float> MixLeft(Mixer& mixer, int frames) {
  std::vector<float> stereo(2 * static_cast<size_t>(frames));
  mixer.Mix(stereo.data(), frames);
  std::vector<float> left(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) left[i] = stereo[2 * i];
  return left;
}

void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "frame " << i;
}

TEST(Mixer, OneShotPlaysRotateOverChannelsOneToSeven) {
  Mixer mixer;
  EXPECT_EQ(mixer.ChannelCounter(), 1);
  std::vector<int> used;
  // Clip k holds k/64, so the mix tells which clips are sounding.
  for (int k = 1; k <= 7; ++k) used.push_back(mixer.PlayOnce(Constant(k / 64.0f, 100)));
  EXPECT_EQ(used, (std::vector<int>{2, 3, 4, 5, 6, 7, 1}));
  EXPECT_FALSE(mixer.ChannelPlaying(MIXER_LOOP_CHANNEL));
  EXPECT_EQ(MixLeft(mixer, 1)[0], 28 / 64.0f);

  // The eighth play reuses channel 2 and cuts the first clip.
  EXPECT_EQ(mixer.PlayOnce(Constant(8 / 64.0f, 100)), 2);
  EXPECT_EQ(MixLeft(mixer, 1)[0], 35 / 64.0f);
  EXPECT_EQ(mixer.PlayOnce(Constant(0.0f, 100)), 3);
  EXPECT_EQ(mixer.ChannelCounter(), 3);
}

TEST(Mixer, UnplayableClipTakesItsTurnAndSilencesTheChannel) {
  SoundClip shortOfSamples = ConstantData(0.5f, 2);
  shortOfSamples.frameCount = 1000;
  SoundClip noRate = ConstantData(0.5f, 2, 0);
  SoundClip threeChannels = ConstantData(0.5f, 3);
  threeChannels.format.channels = 3;
  threeChannels.frameCount = 1;
  for (const SharedSoundClip& unplayable : {SharedSoundClip{}, Shared(SoundClip{}), Shared(shortOfSamples),
                                            Shared(noRate), Shared(threeChannels)}) {
    Mixer mixer;
    for (int k = 1; k <= 7; ++k) mixer.PlayOnce(Constant(k / 64.0f, 100));
    EXPECT_EQ(mixer.PlayOnce(unplayable), 2);
    EXPECT_FALSE(mixer.ChannelPlaying(2));
    EXPECT_EQ(mixer.ChannelClip(2), nullptr);  // not held either
    EXPECT_EQ(MixLeft(mixer, 1)[0], 27 / 64.0f);
  }
}

TEST(Mixer, PlayStartsFromTheFirstFrameOfTheNextMix) {
  Mixer mixer;
  SharedSoundClip ramp = Clip(MIXER_DEFAULT_RATE, 1, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
  ExpectNear(MixLeft(mixer, 2), {0.0f, 0.0f});
  mixer.PlayOnce(ramp);
  ExpectNear(MixLeft(mixer, 3), {0.1f, 0.2f, 0.3f});
  // A second play of the same clip starts over on its own channel; the first keeps going.
  mixer.PlayOnce(ramp);
  ExpectNear(MixLeft(mixer, 4), {0.4f + 0.1f, 0.5f + 0.2f, 0.6f + 0.3f, 0.4f});
}

TEST(Mixer, LoopingPlaysRepeatOnChannelZero) {
  Mixer mixer;
  mixer.PlayLooping(Clip(MIXER_DEFAULT_RATE, 1, {0.1f, 0.2f, 0.3f}));
  ExpectNear(MixLeft(mixer, 7), {0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f});
  EXPECT_TRUE(mixer.ChannelPlaying(MIXER_LOOP_CHANNEL));

  // One-shot plays never take channel 0.
  for (int k = 0; k < 14; ++k) mixer.PlayOnce(nullptr);
  ExpectNear(MixLeft(mixer, 3), {0.2f, 0.3f, 0.1f});

  // Another looping play replaces the loop from its first frame.
  mixer.PlayLooping(Clip(MIXER_DEFAULT_RATE, 1, {-0.5f, 0.5f}));
  ExpectNear(MixLeft(mixer, 3), {-0.5f, 0.5f, -0.5f});
  mixer.Stop(MIXER_LOOP_CHANNEL);
  EXPECT_FALSE(mixer.ChannelPlaying(MIXER_LOOP_CHANNEL));
  ExpectNear(MixLeft(mixer, 2), {0.0f, 0.0f});
}

TEST(Mixer, OneShotEndsAfterItsLastFrame) {
  Mixer mixer;
  int channel = mixer.PlayOnce(Clip(MIXER_DEFAULT_RATE, 1, {0.1f, 0.2f, 0.3f, 0.4f}));
  ExpectNear(MixLeft(mixer, 4), {0.1f, 0.2f, 0.3f, 0.4f});
  EXPECT_FALSE(mixer.ChannelPlaying(channel));
  ExpectNear(MixLeft(mixer, 2), {0.0f, 0.0f});
}

TEST(Mixer, MonoGoesToBothSidesAndStereoKeepsItsSides) {
  Mixer mixer;
  mixer.PlayOnce(Clip(MIXER_DEFAULT_RATE, 1, {0.25f, -0.25f}));
  mixer.PlayOnce(Clip(MIXER_DEFAULT_RATE, 2, {0.5f, -0.125f, 0.0f, 0.375f}));
  std::vector<float> stereo(4);
  mixer.Mix(stereo.data(), 2);
  EXPECT_EQ(stereo, (std::vector<float>{0.75f, 0.125f, -0.25f, 0.125f}));
}

TEST(Mixer, RateConversionGivesTheConvertedLength) {
  struct Case {
    int outputRate;
    uint32_t clipRate;
    uint32_t clipFrames;
    int mixedFrames;
  } cases[] = {
      {44100, 44100, 100, 100}, {44100, 22050, 100, 200},   {44100, 11025, 100, 400},
      {44100, 88200, 100, 50},  {44100, 48000, 480, 441},   {44100, 8000, 80, 441},
      {44100, 100, 1, 441},     {44100, 200000, 2000, 441}, {48000, 48000, 100, 100},
      {48000, 24000, 100, 200}, {48000, 44100, 441, 480},   {22050, 44100, 100, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.clipRate << " Hz into " << c.outputRate << " Hz");
    Mixer mixer(c.outputRate);
    EXPECT_EQ(mixer.OutputRate(), c.outputRate);
    int channel = mixer.PlayOnce(Constant(0.5f, c.clipFrames, c.clipRate));
    std::vector<float> left = MixLeft(mixer, c.mixedFrames + 10);
    int sounding = 0;
    while (sounding < static_cast<int>(left.size()) && left[sounding] == 0.5f) ++sounding;
    EXPECT_EQ(sounding, c.mixedFrames);
    for (size_t i = static_cast<size_t>(sounding); i < left.size(); ++i) EXPECT_EQ(left[i], 0.0f) << i;
    EXPECT_FALSE(mixer.ChannelPlaying(channel));
  }
}

TEST(Mixer, ConversionInterpolatesBetweenFrames) {
  Mixer mixer;
  // Half the output rate: every other output frame lies halfway; the last frame is held.
  mixer.PlayOnce(Clip(22050, 1, {0.0f, 0.5f, 1.0f}));
  ExpectNear(MixLeft(mixer, 8), {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 0.0f, 0.0f});

  // A loop interpolates from its last frame back to its first.
  mixer.PlayLooping(Clip(22050, 2, {0.0f, -1.0f, 1.0f, 0.0f}));
  std::vector<float> stereo(12);
  mixer.Mix(stereo.data(), 6);
  std::vector<float> expected = {0.0f, -1.0f, 0.5f, -0.5f, 1.0f, 0.0f, 0.5f, -0.5f, 0.0f, -1.0f, 0.5f, -0.5f};
  ExpectNear(stereo, expected);
}

TEST(Mixer, ClipsAreAddedAndTheSumIsClipped) {
  struct Case {
    float a;
    float b;
    float mixed;
    int16_t mixed16;
  } cases[] = {
      {0.25f, 0.25f, 0.5f, 16384}, {0.75f, 0.75f, 1.0f, 32767},  {-0.75f, -0.75f, -1.0f, -32768},
      {0.5f, -0.5f, 0.0f, 0},      {1.0f, 0.0f, 1.0f, 32767},    {-1.0f, -1.0f, -1.0f, -32768},
      {0.6f, 0.6f, 1.0f, 32767},   {-0.1f, -0.2f, -0.3f, -9830},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " + " << c.b);
    Mixer mixer;
    mixer.PlayOnce(Constant(c.a, 4));
    mixer.PlayOnce(Constant(c.b, 4));
    float stereo[4];
    mixer.Mix(stereo, 2);
    EXPECT_NEAR(stereo[0], c.mixed, 1e-6f);
    EXPECT_NEAR(stereo[3], c.mixed, 1e-6f);
    int16_t stereo16[4];
    mixer.MixInt16(stereo16, 2);
    EXPECT_EQ(stereo16[0], c.mixed16);
    EXPECT_EQ(stereo16[3], c.mixed16);
  }
}

TEST(Mixer, SixteenBitClipsComeOutUnchanged) {
  std::vector<int16_t> values = {0, 1, -1, 32767, -32768, 12345, -23456, 300};
  SoundClip clip;
  ASSERT_TRUE(ReadWav(testing::WriteWav(1, 2, 44100, 16, testing::Pcm16Bytes(values)), clip));
  Mixer mixer;
  mixer.PlayOnce(Shared(clip));
  std::vector<int16_t> out(values.size() + 2);
  mixer.MixInt16(out.data(), static_cast<int>(out.size() / 2));
  values.insert(values.end(), {0, 0});
  EXPECT_EQ(out, values);
}

TEST(Mixer, PlaysOfOneClipShareItsSamplesAndMixAsBefore) {
  Mixer mixer;
  SharedSoundClip ramp = Clip(MIXER_DEFAULT_RATE, 2, {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f});
  int first = mixer.PlayOnce(ramp);
  std::vector<float> stereo(2);
  mixer.Mix(stereo.data(), 1);
  int second = mixer.PlayOnce(ramp);
  mixer.PlayLooping(ramp);
  // Three channels and the caller hold one clip: nothing was copied.
  EXPECT_EQ(ramp.use_count(), 4);
  for (int channel : {first, second, MIXER_LOOP_CHANNEL})
    EXPECT_EQ(mixer.ChannelClip(channel), ramp) << channel;
  stereo.resize(8);
  mixer.Mix(stereo.data(), 4);
  // Each channel plays from its own position: the first from frame 1, the others from frame 0;
  // the loop starts over after its last frame.
  ExpectNear(stereo, {0.4f, -0.4f, 0.7f, -0.7f, 0.6f, -0.6f, 0.1f, -0.1f});

  // A channel that played to its end still holds the clip until it is reused or stopped.
  EXPECT_FALSE(mixer.ChannelPlaying(first));
  EXPECT_EQ(mixer.ChannelClip(first), ramp);
  mixer.StopAll();
  EXPECT_EQ(ramp.use_count(), 1);
  EXPECT_EQ(mixer.ChannelClip(first), nullptr);
  EXPECT_EQ(mixer.ChannelClip(MIXER_CHANNELS), nullptr);
}

TEST(Mixer, AChannelKeepsItsClipAliveAfterTheCallerLetsGo) {
  Mixer mixer;
  std::weak_ptr<const SoundClip> watch;
  int channel = 0;
  {
    SharedSoundClip clip = Constant(0.25f, 4);
    watch = clip;
    channel = mixer.PlayOnce(std::move(clip));
  }
  EXPECT_FALSE(watch.expired());
  ExpectNear(MixLeft(mixer, 2), {0.25f, 0.25f});
  // Cutting the channel with another play lets the clip go.
  for (int k = 0; k < 7; ++k) mixer.PlayOnce(nullptr);
  EXPECT_FALSE(mixer.ChannelPlaying(channel));
  EXPECT_TRUE(watch.expired());
}

// Plays and stops from this thread while another mixes: every clip lives until its channel lets
// go, whatever the order (run under the address sanitizer this catches a clip freed too early).
TEST(Mixer, PlaysOfClipsNobodyElseHoldsWhileTheAudioThreadMixes) {
  Mixer mixer;
  std::atomic<bool> done{false};
  std::atomic<int> outOfRange{0};
  std::thread audio([&] {
    float stereo[2 * 64];
    while (!done.load()) {
      mixer.Mix(stereo, 64);
      for (float value : stereo) outOfRange += value < 0.0f || value > 1.0f ? 1 : 0;
    }
  });
  for (int k = 0; k < 2000; ++k) {
    // Each clip is held by its channel alone once the play returns.
    mixer.PlayOnce(Constant(0.01f * static_cast<float>(k % 10), 50 + k % 200));
    if (k % 50 == 0) mixer.PlayLooping(Constant(0.05f, 30));
    if (k % 97 == 0) mixer.StopAll();
  }
  done = true;
  audio.join();
  EXPECT_EQ(outOfRange.load(), 0);
}

TEST(Mixer, StopSilencesChannels) {
  Mixer mixer;
  int first = mixer.PlayOnce(Constant(0.125f, 100));
  int second = mixer.PlayOnce(Constant(0.25f, 100));
  mixer.PlayLooping(Constant(0.5f, 10));
  mixer.Stop(first);
  mixer.Stop(-1);
  mixer.Stop(MIXER_CHANNELS);
  EXPECT_FALSE(mixer.ChannelPlaying(first));
  EXPECT_TRUE(mixer.ChannelPlaying(second));
  EXPECT_FALSE(mixer.ChannelPlaying(MIXER_CHANNELS));
  EXPECT_EQ(MixLeft(mixer, 1)[0], 0.75f);
  mixer.StopAll();
  EXPECT_EQ(MixLeft(mixer, 1)[0], 0.0f);
  for (int channel = 0; channel < MIXER_CHANNELS; ++channel) EXPECT_FALSE(mixer.ChannelPlaying(channel));
}

// Writes `value` on the left and its negation on the right, and counts the frames asked for.
class ConstantSource : public MixerSource {
 public:
  explicit ConstantSource(float value) : value_(value) {}
  void Render(float* stereo, int frames) override {
    for (int i = 0; i < frames; ++i) {
      stereo[2 * i] = value_;
      stereo[2 * i + 1] = -value_;
    }
    rendered += frames;
  }
  int rendered = 0;

 private:
  float value_;
};

TEST(Mixer, SourcesAreAddedUntilRemoved) {
  Mixer mixer;
  ConstantSource midi(0.25f);
  ConstantSource video(0.125f);
  mixer.SetSource(MIXER_SOURCE_MIDI, &midi);
  mixer.SetSource(MIXER_SOURCE_VIDEO, &video);
  mixer.SetSource(MAX_MIXER_SOURCES, &video);  // ignored
  mixer.PlayOnce(Constant(0.5f, 2000));

  std::vector<float> stereo(2 * 1000);
  mixer.Mix(stereo.data(), 1000);
  EXPECT_EQ(midi.rendered, 1000);
  EXPECT_EQ(video.rendered, 1000);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(stereo[2 * i], 0.875f) << i;
    ASSERT_EQ(stereo[2 * i + 1], 0.125f) << i;
  }

  mixer.SetSource(MIXER_SOURCE_MIDI, nullptr);
  mixer.Mix(stereo.data(), 10);
  EXPECT_EQ(midi.rendered, 1000);
  EXPECT_EQ(video.rendered, 1010);
  EXPECT_EQ(stereo[0], 0.625f);
}

TEST(Mixer, NonNumbersFromASourceComeOutAsSilence) {
  Mixer mixer;
  ConstantSource broken(std::numeric_limits<float>::quiet_NaN());
  mixer.SetSource(MIXER_SOURCE_VIDEO, &broken);
  float stereo[2];
  mixer.Mix(stereo, 1);
  EXPECT_EQ(stereo[0], 0.0f);
  EXPECT_EQ(stereo[1], 0.0f);
  int16_t stereo16[2];
  mixer.MixInt16(stereo16, 1);
  EXPECT_EQ(stereo16[0], 0);
  EXPECT_EQ(stereo16[1], 0);
}

}  // namespace
}  // namespace kq
