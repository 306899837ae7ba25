// Movie sound slots and model sounds: loading marks a slot even for a missing or broken file, the
// slot range, the channel rotation with the eighth play cutting the first, the recorded plays,
// plays sharing the slot's clip and keeping it when the slot is loaded again, and the model sound
// table filled by a KQP model's sound names.
#include "media/sound_slots.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/loading/model_loading.h"
#include "media/mixer.h"
#include "media/model_sounds.h"
#include "scene/model_slots.h"
#include "support/kqp_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "support/wav_fixture.h"

namespace kq {
namespace {

using testing::TempDir;
using testing::TestApp;

std::vector<uint8_t> Beep(uint32_t frames = 44100) {
  std::vector<int16_t> samples(frames, 8000);
  return testing::WriteWav(WAV_FORMAT_PCM, 1, 44100, 16, testing::Pcm16Bytes(samples));
}

struct SoundTest : ::testing::Test {
  SoundTest() : player(dir.Path()) {}
  TempDir dir;
  TestApp player;
};

TEST_F(SoundTest, LoadingMarksTheSlotEvenWhenTheFileIsNoSound) {
  dir.Write("beep.wav", Beep());
  dir.Write("text.wav", "not a sound");
  EXPECT_TRUE(LoadSound(*player->sounds, *player->files, 1, "beep.wav"));
  EXPECT_TRUE(LoadSound(*player->sounds, *player->files, 2, "text.wav"));
  EXPECT_TRUE(LoadSound(*player->sounds, *player->files, 99, "missing.wav"));
  EXPECT_FALSE(LoadSound(*player->sounds, *player->files, 100, "beep.wav"));
  EXPECT_FALSE(LoadSound(*player->sounds, *player->files, -1, "beep.wav"));
  const SoundSlotTable& table = *player->sounds;
  EXPECT_TRUE(table.loaded[1] && table.loaded[2] && table.loaded[99]);
  EXPECT_FALSE(table.loaded[0]);
  ASSERT_NE(table.clips[1], nullptr);
  ASSERT_NE(table.clips[2], nullptr);
  EXPECT_EQ(table.clips[1]->frameCount, 44100u);
  EXPECT_EQ(table.clips[2]->frameCount, 0u);
  EXPECT_TRUE(player.shell.messages.empty());  // nothing is reported
}

TEST_F(SoundTest, PlaysRotateOverSevenChannelsAndTheEighthCutsTheFirst) {
  dir.Write("beep.wav", Beep());
  for (int slot = 1; slot <= 8; ++slot) LoadSound(*player->sounds, *player->files, slot, "beep.wav");
  for (int slot = 1; slot <= 7; ++slot) {
    player->stepCount = static_cast<uint64_t>(10 + slot);
    PlaySound(*player->sounds, *player->mixer, player->stepCount, slot);
  }
  for (int channel = 1; channel <= 7; ++channel) EXPECT_TRUE(player->mixer->ChannelPlaying(channel));
  PlaySound(*player->sounds, *player->mixer, player->stepCount, 8);
  const std::vector<SoundPlay>& plays = player->sounds->plays;
  ASSERT_EQ(plays.size(), 8u);
  const int channels[] = {2, 3, 4, 5, 6, 7, 1, 2};
  for (size_t i = 0; i < plays.size(); ++i) {
    EXPECT_EQ(plays[i].slot, static_cast<int>(i) + 1);
    EXPECT_EQ(plays[i].channel, channels[i]);
  }
  EXPECT_EQ(plays[0].step, 11u);
  // Channel 2 now holds the eighth play, from its start.
  EXPECT_TRUE(player->mixer->ChannelPlaying(2));
  EXPECT_FALSE(player->mixer->ChannelPlaying(MIXER_LOOP_CHANNEL));
}

TEST_F(SoundTest, PlaysOfASlotShareItsClip) {
  dir.Write("beep.wav", Beep());
  LoadSound(*player->sounds, *player->files, 4, "beep.wav");
  const SharedSoundClip& clip = player->sounds->clips[4];
  for (int k = 0; k < 3; ++k)
    PlaySound(*player->sounds, *player->mixer, player->stepCount, 4);  // channels 2, 3, 4
  for (int channel = 2; channel <= 4; ++channel)
    EXPECT_EQ(player->mixer->ChannelClip(channel), clip) << channel;
  EXPECT_EQ(clip.use_count(), 4);
  std::vector<float> stereo(2 * 4);
  player->mixer->Mix(stereo.data(), 4);
  for (float value : stereo) EXPECT_FLOAT_EQ(value, 3 * 8000 / 32768.0f);
}

TEST_F(SoundTest, UnloadedSlotsPlayNothingButABrokenLoadedSlotStillTakesAChannel) {
  dir.Write("beep.wav", Beep());
  LoadSound(*player->sounds, *player->files, 3, "beep.wav");
  PlaySound(*player->sounds, *player->mixer, player->stepCount, 3);  // channel 2
  PlaySound(*player->sounds, *player->mixer, player->stepCount, 4);  // not loaded: nothing, the counter stays
  PlaySound(*player->sounds, *player->mixer, player->stepCount, 100);
  EXPECT_EQ(player->mixer->ChannelCounter(), 2);
  LoadSound(*player->sounds, *player->files, 5, "missing.wav");
  for (int i = 0; i < 6; ++i)
    PlaySound(*player->sounds, *player->mixer, player->stepCount, 5);  // channels 3..7, then 1
  // Channel 2: the beep is cut, silence plays.
  PlaySound(*player->sounds, *player->mixer, player->stepCount, 5);
  EXPECT_FALSE(player->mixer->ChannelPlaying(2));
  EXPECT_EQ(player->sounds->plays.size(), 8u);
}

TEST_F(SoundTest, ASoundReplacedWhileItPlaysGoesOnWithItsOldSamples) {
  std::vector<int16_t> high(100, 16384);
  std::vector<int16_t> low(100, -8192);
  dir.Write("high.wav", testing::WriteWav(WAV_FORMAT_PCM, 1, 44100, 16, testing::Pcm16Bytes(high)));
  dir.Write("low.wav", testing::WriteWav(WAV_FORMAT_PCM, 1, 44100, 16, testing::Pcm16Bytes(low)));
  auto mixLeft = [this](int frames) {
    std::vector<float> stereo(2 * static_cast<size_t>(frames));
    player->mixer->Mix(stereo.data(), frames);
    std::vector<float> left;
    for (int i = 0; i < frames; ++i) left.push_back(stereo[2 * i]);
    return left;
  };
  LoadSound(*player->sounds, *player->files, 1, "high.wav");
  std::weak_ptr<const SoundClip> first = player->sounds->clips[1];
  PlaySound(*player->sounds, *player->mixer, player->stepCount, 1);
  EXPECT_EQ(mixLeft(10), std::vector<float>(10, 0.5f));

  // The slot gets another sound, then one that is not there: the play goes on as it began, with
  // the clip the slot no longer holds.
  LoadSound(*player->sounds, *player->files, 1, "low.wav");
  LoadSound(*player->sounds, *player->files, 1, "missing.wav");
  ASSERT_FALSE(first.expired());
  EXPECT_EQ(player->mixer->ChannelClip(2), first.lock());
  EXPECT_NE(player->sounds->clips[1], first.lock());
  EXPECT_EQ(mixLeft(10), std::vector<float>(10, 0.5f));

  // A play of the new sound sounds beside the rest of the old one, which ends at its own length.
  LoadSound(*player->sounds, *player->files, 1, "low.wav");
  PlaySound(*player->sounds, *player->mixer, player->stepCount, 1);
  std::vector<float> left = mixLeft(110);
  EXPECT_EQ(left[0], 0.25f);
  EXPECT_EQ(left[79], 0.25f);
  EXPECT_EQ(left[80], -0.25f);
  EXPECT_EQ(left[99], -0.25f);
  EXPECT_EQ(left[100], 0.0f);
}

TEST_F(SoundTest, AKqpModelFillsItsRowOfTheModelSoundTable) {
  dir.Write("step.wav", Beep(100));
  testing::KqpModel model = testing::MakeKqpQuad(2003030);
  model.sounds = {"なし", "step.wav", "missing.wav"};
  dir.Write("model.kqp", testing::WriteKqp(model));
  player->skinningLevel = 6;
  Model3_Init(*player->models, 5);
  ASSERT_TRUE(LoadModelFile(*player, 5, "model.kqp"));
  const ModelSoundTable& table = *player->modelSounds;
  EXPECT_FALSE(table.loaded[5][0]);
  EXPECT_TRUE(table.loaded[5][1]);
  ASSERT_NE(table.clips[5][1], nullptr);
  ASSERT_NE(table.clips[5][2], nullptr);
  EXPECT_EQ(table.clips[5][1]->frameCount, 100u);
  EXPECT_TRUE(table.loaded[5][2]);
  EXPECT_EQ(table.clips[5][2]->frameCount, 0u);
  EXPECT_FALSE(table.loaded[5][3]);
  EXPECT_FALSE(table.loaded[4][1]);

  LoadModelSound(*player->modelSounds, *player->files, 64, 1, "step.wav");  // outside the table: ignored
  LoadModelSound(*player->modelSounds, *player->files, 0, 100, "step.wav");
  LoadModelSound(*player->modelSounds, *player->files, 0, 0, "step.wav");
  EXPECT_FALSE(table.loaded[0][0]);
  ClearModelSounds(*player->modelSounds, 5);
  EXPECT_FALSE(table.loaded[5][1]);
  EXPECT_EQ(table.clips[5][1], nullptr);
}

}  // namespace
}  // namespace kq
