// kqheadless with music and video: the --audio WAV and its length, the two MIDI menu commands in
// the report and in the sound, video clips by their name's case, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/wav_reader.h"
#include "support/midi_writer.h"
#include "support/run_headless.h"
#include "support/temp_dir.h"
#include "support/video_clip.h"

namespace kq {
namespace {

using testing::RunHeadless;
using testing::TempDir;

// A failed parse is recorded without ending the test, so the caller still gets a clip, holding
// whatever ReadWav left in it.
SoundClip ReadWavFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  SoundClip clip;
  EXPECT_TRUE(ReadWav(bytes, clip)) << path;
  return clip;
}

// Root mean square of the left channel between two times. Samples are interleaved, so frame i has
// its left value at 2 * i, which presumes a stereo clip. The end is clamped to the clip's length:
// 0.0 to 2.0 s asks for 88200 frames but stops at 73497 in a 100-step run.
double Rms(const SoundClip& clip, double fromSeconds, double toSeconds) {
  size_t from = static_cast<size_t>(fromSeconds * 44100);
  size_t to = std::min<size_t>(static_cast<size_t>(toSeconds * 44100), clip.frameCount);
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += clip.samples[2 * i] * clip.samples[2 * i];
  // A window starting at or past the clip's end gives 0.0; the test also keeps the unsigned
  // subtraction from wrapping.
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// Tells from the run's error text that music could not sound. Tests ask this only after checking
// the report, so those checks count even without a soundfont.
bool Silent(const testing::HeadlessResult& result) {
  return result.standardError.find("no General MIDI soundfont") != std::string::npos;
}

// Each test gets a fresh fixture and so its own directory, with Data ready for writing. Runs
// within one test share out.wav, so a clip has to be read before the next run replaces it.
struct MediaRun : ::testing::Test {
  MediaRun() { dir.MakeDir("Data"); }
  std::string Wav() { return dir.File("out.wav"); }
  TempDir dir;
};

TEST_F(MediaRun, AudioIsAStereoWavOfExactlyTheStepsDuration) {
  // 100 steps are not a multiple of 7 (14 batches leave 2 steps), so the second pass also covers a
  // short last batch; the length must not change.
  for (const char* batch : {"1", "7"}) {
    auto result = RunHeadless({"--no-gl", "--steps", "100", "--batch", batch, "--audio", Wav(), dir.Path()});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    SoundClip clip = ReadWavFile(Wav());
    EXPECT_EQ(clip.format.channels, 2);
    EXPECT_EQ(clip.format.samplesPerSecond, 44100u);
    EXPECT_EQ(clip.format.bitsPerSample, 16);
    EXPECT_EQ(clip.frameCount, 73497u);  // round(100 x 16.666 ms x 44.1)
    // Nothing plays in an empty directory, so the samples must be exactly zero.
    EXPECT_EQ(Rms(clip, 0.0, 2.0), 0.0);
  }
  auto unwritable =
      RunHeadless({"--no-gl", "--steps", "2", "--audio", dir.File("no/such/dir/out.wav"), dir.Path()});
  EXPECT_EQ(unwritable.exitCode, 1);
}

TEST_F(MediaRun, TheMediaMenuPlaysMidiAndLoopsIt) {
  if (!KQ_HAVE_FLUIDSYNTH) GTEST_SKIP() << "built without FluidSynth";
  dir.Write("Data/song.mid", testing::QuarterNoteSong(2));  // one second
  // 150 steps last about 2.5 s, well past the song's single second, so "playing" at the end
  // depends on the loop.
  auto result = RunHeadless({"--no-gl", "--steps", "150", "--menu", "1=40013=" + dir.File("Data/song.mid"),
                             "--audio", Wav(), dir.Path()});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  const auto& media = result.report["media"];
  EXPECT_EQ(media["file"], "song.mid");
  EXPECT_EQ(media["playing"], true);
  EXPECT_EQ(media["loop"], true);
  EXPECT_EQ(media["video"], false);
  // Command 40013 reports under "media" only; the music entry and the sound list stay empty.
  EXPECT_EQ(result.report["music"]["file"], "");
  EXPECT_TRUE(result.report["sounds"].empty());
  if (Silent(result)) GTEST_SKIP() << "no soundfont: the music is silent";
  SoundClip clip = ReadWavFile(Wav());
  EXPECT_GT(Rms(clip, 0.1, 0.4), 0.005);
  EXPECT_GT(Rms(clip, 1.1, 1.4), 0.005);  // started again after its end
}

TEST_F(MediaRun, TheMusicMenuPlaysMidiWithoutTheWindow) {
  if (!KQ_HAVE_FLUIDSYNTH) GTEST_SKIP() << "built without FluidSynth";
  dir.Write("Data/song.mid", testing::QuarterNoteSong(4));
  std::string menu = "=40014=" + dir.File("Data/song.mid");
  // The second request comes at step 60, about 1 s into a two-second song, and the run ends after
  // about 2 s.
  auto result = RunHeadless({"--no-gl", "--steps", "120", "--menu", "1" + menu, "--menu", "60" + menu,
                             "--audio", Wav(), dir.Path()});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(result.report["music"]["file"], "song.mid");
  EXPECT_EQ(result.report["media"]["playing"], false);
  if (Silent(result)) GTEST_SKIP() << "no soundfont: the music is silent";
  SoundClip clip = ReadWavFile(Wav());
  EXPECT_GT(Rms(clip, 0.1, 0.4), 0.005);
  EXPECT_GT(Rms(clip, 1.6, 1.9), 0.005);  // the same file asked for again keeps playing
}

TEST_F(MediaRun, AVideoClipFlagsTheSceneByItsNamesCase) {
  if (!KQ_HAVE_FFMPEG) GTEST_SKIP() << "built without FFmpeg";
  // The build flag covers playback, while this checks for the program at run time, before the
  // clips are made.
  if (!testing::HaveFfmpegProgram()) GTEST_SKIP() << "the ffmpeg program is not installed";
  ASSERT_TRUE(testing::MakeClip(dir.File("Data/clip.AVI"), {"mpeg4", "pcm_s16le", 64, 48, 10, 2.0, 440}));
  // Same settings as the first clip, so the extension's case is what separates the two results.
  ASSERT_TRUE(testing::MakeClip(dir.File("Data/clip2.avi"), {"mpeg4", "pcm_s16le", 64, 48, 10, 2.0, 440}));
  auto upper = RunHeadless({"--no-gl", "--steps", "60", "--menu", "1=40013=" + dir.File("Data/clip.AVI"),
                            "--audio", Wav(), dir.Path()});
  ASSERT_EQ(upper.exitCode, 0) << upper.standardError;
  EXPECT_EQ(upper.report["media"]["file"], "clip.AVI");
  EXPECT_EQ(upper.report["media"]["playing"], true);
  EXPECT_EQ(upper.report["media"]["video"], true);
  EXPECT_GT(Rms(ReadWavFile(Wav()), 0.2, 0.8), 0.03);  // the clip's tone

  auto lower = RunHeadless(
      {"--no-gl", "--steps", "60", "--menu", "1=40013=" + dir.File("Data/clip2.avi"), dir.Path()});
  ASSERT_EQ(lower.exitCode, 0) << lower.standardError;
  EXPECT_EQ(lower.report["media"]["playing"], true);
  EXPECT_EQ(lower.report["media"]["video"], false);
}

TEST_F(MediaRun, DamagedFilesCloseTheWindowAndTheRunGoesOn) {
  // Three kinds of damage: a song cut to half its bytes, 3000 identical bytes under an upper-case
  // .AVI name, and a file that is never written.
  std::vector<uint8_t> song = testing::QuarterNoteSong(4);
  dir.Write("Data/cut.mid", std::span(song).first(song.size() / 2));
  dir.Write("Data/noise.AVI", std::string(3000, '\x5A'));
  for (const char* name : {"cut.mid", "noise.AVI", "missing.mid"}) {
    auto result = RunHeadless({"--no-gl", "--steps", "30", "--menu",
                               std::string("2=40013=") + dir.File("Data/") + name, dir.Path()});
    ASSERT_EQ(result.exitCode, 0) << name << result.standardError;
    // Reaching all 30 steps shows that the failed open at step 2 did not end the run.
    EXPECT_EQ(result.report["steps"], 30) << name;
    EXPECT_EQ(result.report["media"]["playing"], false) << name;
    // For noise.AVI the name alone must not leave the video flag set.
    EXPECT_EQ(result.report["media"]["video"], false) << name;
    EXPECT_TRUE(result.report["messages"].empty()) << name;
  }
}

}  // namespace
}  // namespace kq
