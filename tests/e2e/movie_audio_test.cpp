// kqheadless --audio on the demo movie: each sound the report lists starts in the WAV at its step,
// and the movie's MIDI music plays under it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/wav_reader.h"
#include "support/run_headless.h"
#include "support/temp_dir.h"

namespace kq {
namespace {

constexpr double RATE = 44100.0;
constexpr double STEP_SECONDS = 0.016666;
// The demo's two effects are sine tones at these frequencies.
constexpr double TONES[] = {880.0, 523.25};

// Power of one frequency in the left channel over [from, from + length) seconds (Goertzel).
double TonePower(const SoundClip& clip, double frequency, double from, double length) {
  size_t first = static_cast<size_t>(from * RATE);
  size_t last = std::min<size_t>(static_cast<size_t>((from + length) * RATE), clip.frameCount);
  double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / RATE);
  double s1 = 0.0, s2 = 0.0;
  for (size_t i = first; i < last; ++i) {
    double s = clip.samples[2 * i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  double n = static_cast<double>(last > first ? last - first : 1);
  return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / (n * n);
}

double StrongestTone(const SoundClip& clip, double from, double length) {
  double best = 0.0;
  for (double tone : TONES) best = std::max(best, TonePower(clip, tone, from, length));
  return best;
}

TEST(DemoMovieAudio, SoundsStartAtTheirStepsOverTheMusic) {
  testing::TempDir dir;
  std::string wav = dir.File("out.wav");
  auto result = testing::RunHeadless(
      {"--no-gl", "--steps", "300", "--audio", wav, std::string(KQ_DEMO_DIR) + "/movie"});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  std::ifstream in(wav, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  SoundClip clip;
  ASSERT_TRUE(ReadWav(bytes, clip));
  EXPECT_NEAR(static_cast<double>(clip.frameCount), 300 * STEP_SECONDS * RATE, 2.0);

  const auto& sounds = result.report["sounds"];
  ASSERT_GE(sounds.size(), 2u);
  for (const auto& sound : sounds) {
    double start = (sound["step"].get<double>() - 1.0) * STEP_SECONDS;
    double after = StrongestTone(clip, start, 0.08);
    EXPECT_GT(after, 1e-3) << "step " << sound["step"];
    if (start >= 0.1) {
      double before = StrongestTone(clip, start - 0.1, 0.08);
      EXPECT_GT(after, 4.0 * before) << "step " << sound["step"];
    }
  }

  // The sounds above play in any build; the music needs the synthesiser.
  if (!KQ_HAVE_FLUIDSYNTH) GTEST_SKIP() << "built without FluidSynth: the music does not play";
  EXPECT_EQ(result.report["media"]["file"], "tune.mid");
  EXPECT_EQ(result.report["media"]["playing"], true);
  if (result.standardError.find("no General MIDI soundfont") != std::string::npos) {
    GTEST_SKIP() << "no soundfont: the music is silent";
  }
  // Between the first movie's two effects only the music sounds.
  double sum = 0.0;
  size_t first = static_cast<size_t>(0.6 * RATE), last = static_cast<size_t>(1.3 * RATE);
  for (size_t i = first; i < last; ++i) sum += clip.samples[2 * i] * clip.samples[2 * i];
  EXPECT_GT(std::sqrt(sum / static_cast<double>(last - first)), 0.003);
}

}  // namespace
}  // namespace kq
