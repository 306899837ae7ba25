// The FluidSynth synthesiser under the MIDI sequencing: a real MIDI file renders to sound that
// starts again after the song's end, the two players sound on their own channels, and without a
// soundfont the synthesiser says so once and stays silent.
#if KQ_HAVE_FLUIDSYNTH
#include "fluidsynth/fluid_midi_synth.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "media/midi_music.h"
#include "support/midi_writer.h"

namespace kq {
namespace {

#if KQ_HAVE_FLUIDSYNTH
// Renders MIDI through a real FluidSynth and judges it by loudness, not by exact samples. A
// MidiMusic sequencer drives a FluidMidiSynth, RenderSeconds gathers the stereo output into one
// buffer, and Rms measures windows of it. The fixture skips its tests when no General MIDI
// soundfont is found; the last test stands outside it, because it names its own missing soundfont.
// The synthesiser is declared before the sequencer that is given its address, so it is destroyed
// after it.
constexpr int RATE = 44100;

std::vector<uint8_t> ReadSample(const std::string& name) {
  std::ifstream in(std::string(KQ_SAMPLES_DIR) + "/mid/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Root mean square of the left side over frames [from, to).
double Rms(const std::vector<float>& stereo, size_t from, size_t to) {
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += stereo[2 * i] * stereo[2 * i];
  // An empty range gives 0 rather than a division by zero, and the test also keeps the unsigned
  // difference from wrapping if `to` lies below `from`.
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

std::vector<float> RenderSeconds(MidiMusic& music, double seconds) {
  size_t frames = static_cast<size_t>(seconds * RATE);
  std::vector<float> out(2 * frames, 0.0f);
  // Blocks of 441 frames are 10 ms each, so half a second is 22050 frames in 50 blocks. The
  // position lives in `music`, so a second call goes on where the first stopped.
  for (size_t done = 0; done < frames; done += 441) {
    int count = static_cast<int>(std::min<size_t>(441, frames - done));
    music.Render(out.data() + 2 * done, count);
  }
  return out;
}

struct FluidTest : ::testing::Test {
  void SetUp() override {
    if (FindGeneralMidiSoundfont().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
  }
};

TEST_F(FluidTest, ASampleFileRendersToSoundThatStartsAgainAtItsEnd) {
  std::vector<uint8_t> bytes = ReadSample("jazzsoft_test-c-major-scale.mid");
  ASSERT_FALSE(bytes.empty()) << "MIDI file missing under " << KQ_SAMPLES_DIR;
  auto song = std::make_shared<MidiSong>();
  ASSERT_TRUE(ReadMidiFile(bytes, *song));
  double length = song->endMicroseconds / 1e6;
  ASSERT_GT(length, 1.0);
  double firstNote = -1.0;
  for (const MidiEvent& event : song->events) {
    // The mask drops the channel. A note-on with velocity 0 means note-off in MIDI, so it does not
    // count as the first sound.
    if ((event.status & 0xF0) == 0x90 && event.data2 > 0) {
      firstNote = event.microseconds / 1e6;
      break;
    }
  }
  ASSERT_GE(firstNote, 0.0);

  FluidMidiSynth synth;
  MidiMusic music(&synth, RATE);
  music.Start(MIDI_PLAYER_MUSIC, song, true, true, false);
  EXPECT_FALSE(synth.Soundfont().empty());
  // The second window ends 0.4 s after the repeated first note, so 0.6 s keeps it inside the
  // buffer.
  std::vector<float> out = RenderSeconds(music, length + firstNote + 0.6);
  EXPECT_EQ(music.Loops(MIDI_PLAYER_MUSIC), 1u);
  auto at = [](double seconds) { return static_cast<size_t>(seconds * RATE); };
  double firstPass = Rms(out, at(firstNote), at(firstNote + 0.4));
  double secondPass = Rms(out, at(length + firstNote), at(length + firstNote + 0.4));
  EXPECT_GT(firstPass, 0.005);
  EXPECT_GT(secondPass, 0.005);
  EXPECT_NEAR(secondPass / firstPass, 1.0, 0.5);
  float peak = 0.0f;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  EXPECT_LE(peak, 1.0f);
}

TEST_F(FluidTest, StoppingOnePlayerLeavesTheOtherSounding) {
  FluidMidiSynth synth;
  MidiMusic music(&synth, RATE);
  auto song = std::make_shared<MidiSong>();
  ASSERT_TRUE(ReadMidiFile(testing::QuarterNoteSong(16), *song));
  music.Start(MIDI_PLAYER_MEDIA, song, true, true, false);
  music.Start(MIDI_PLAYER_MUSIC, song, true, true, false);
  RenderSeconds(music, 0.5);
  music.Stop(MIDI_PLAYER_MEDIA, false);
  std::vector<float> out = RenderSeconds(music, 2.0);
  // Measuring starts one second after the stop, so the media player's released notes have time to
  // fade and the music player has to supply the sound.
  EXPECT_GT(Rms(out, RATE, 2 * RATE), 0.005);
  music.Stop(MIDI_PLAYER_MUSIC, false);
  RenderSeconds(music, 3.0);  // the release tails die away
  out = RenderSeconds(music, 0.5);
  EXPECT_LT(Rms(out, 0, RATE / 2), 0.001);
}

TEST(FluidSynthWithoutSoundfont, SaysSoOnceAndStaysSilent) {
  FluidMidiSynth synth("/nonexistent/soundfont.sf2");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(synth.Open(RATE));
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
  synth.ChannelMessage(0, 0x90, 60, 100);
  // Starting from zeros, the buffer shows anything a synthesiser that failed to open would write
  // or add.
  std::vector<float> out(2 * 256, 0.0f);
  synth.Render(out.data(), 256);
  for (float v : out) EXPECT_EQ(v, 0.0f);
}

#else
TEST(FluidMidiSynth, NotBuiltIn) { GTEST_SKIP() << "built without FluidSynth"; }
#endif

}  // namespace
}  // namespace kq
