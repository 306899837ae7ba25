// The programs' synthesiser and decoder when their modules are missing (the test program has none
// beside it): one line on stderr each, silence, no clip, and nothing ever waits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ffmpeg/module_video_decoder.h"
#include "fluidsynth/module_midi_synth.h"
#include "media/midi_music.h"
#include "support/midi_writer.h"
#include "testing/memory_file_system.h"

namespace kq {
namespace {

constexpr int RATE = 44100;

TEST(MediaModules, WithoutItsModuleTheSynthesiserIsReadyAndSilent) {
  ::testing::internal::CaptureStderr();
  ModuleMidiSynth synth;
  MidiMusic music(&synth, RATE);
  music.SetWaitForSynth(false);
  auto song = std::make_shared<MidiSong>();
  ASSERT_TRUE(ReadMidiFile(testing::QuarterNoteSong(2), *song));
  music.Start(MIDI_PLAYER_MUSIC, song, false, true, false);
  EXPECT_FALSE(synth.Open(RATE));  // waits for the loading thread
  EXPECT_TRUE(synth.Ready());
  std::vector<float> block(2 * 512, 0.25f);
  // The song runs on without sound and ends.
  for (int i = 0; i < 2 * RATE / 512 + 2; ++i) music.Render(block.data(), 512);
  EXPECT_FALSE(music.Playing(MIDI_PLAYER_MUSIC));
  EXPECT_TRUE(music.TakeEnded(MIDI_PLAYER_MUSIC));
  for (float sample : block) EXPECT_EQ(sample, 0.25f);  // left as the mixer gave it
  std::string error = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(error.find("kq: cannot load the MIDI synthesiser ("), std::string::npos) << error;
  EXPECT_NE(error.find("kq_fluidsynth.so"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), error.size() - 1) << error;  // one line
}

TEST(MediaModules, WithoutItsModuleTheDecoderOpensNothingAndSoundsSilence) {
  ::testing::internal::CaptureStderr();
  MemoryFileSystem files;
  files.AddFile("clip.avi", std::vector<uint8_t>(64, 1));
  ModuleVideoDecoder decoder;
  std::vector<float> block(2 * 64, 0.5f);
  decoder.Sound()->Render(block.data(), 64);
  for (float sample : block) EXPECT_EQ(sample, 0.0f);
  EXPECT_FALSE(decoder.Open(files.OpenFile("clip.avi"), "clip.avi", RATE));
  EXPECT_FALSE(decoder.Open(files.OpenFile("clip.avi"), "clip.avi", RATE));  // tried once only
  VideoFrame frame;
  EXPECT_FALSE(decoder.Advance(0, frame));
  EXPECT_EQ(frame.width, 0);
  decoder.Close();
  std::string error = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(error.find("kq: cannot load the video decoder ("), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
}

}  // namespace
}  // namespace kq
