// The FFmpeg decoder: clips made with the ffmpeg program in the content's containers decode to
// pictures at their own pace with their sound and then end; the sample clips play; damaged and
// foreign files are refused or end, never hang; in the media window a clip ends with the stop
// notification.
#if KQ_HAVE_FFMPEG
#include "ffmpeg/ffmpeg_video_decoder.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/native_file_system.h"
#include "media/media_init.h"
#include "media/media_player.h"
#include "media/media_state.h"
#include "media/mixer.h"
#include "support/media_tables.h"
#include "support/midi_writer.h"
#include "support/temp_dir.h"
#include "support/video_clip.h"
#include "testing/memory_file_system.h"

namespace kq {
namespace {

#if KQ_HAVE_FFMPEG
using testing::ClipSpec;
using testing::TempDir;

constexpr int RATE = 44100;
constexpr int64_t STEP = 16666;
// No clip of these tests lasts longer; a decoder still going then is hanging.
constexpr int64_t LIMIT = 30000000;

// Opens the clip at the native path `path` through the disk's file system.
bool OpenClipFile(FfmpegVideoDecoder& decoder, const std::string& path) {
  NativeFileSystem files("/");
  return decoder.Open(files.OpenFile(path), path, RATE);
}

struct Played {
  int pictures = 0;  // picture changes seen
  int width = 0;
  int height = 0;
  int64_t endedAt = -1;
  double soundRms = 0.0;
};

// Advances the open clip step by step until it ends, mixing its sound as it goes.
Played PlayToEnd(FfmpegVideoDecoder& decoder) {
  Played played;
  VideoFrame frame;
  uint64_t serial = 0;
  double sum = 0.0;
  size_t count = 0;
  std::vector<float> sound(2 * 735);
  for (int64_t t = 0; t < LIMIT; t += STEP) {
    if (!decoder.Advance(t, frame)) {
      played.endedAt = t;
      break;
    }
    if (frame.serial != serial) {
      serial = frame.serial;
      played.pictures++;
      played.width = frame.width;
      played.height = frame.height;
      EXPECT_EQ(frame.rgba.size(), static_cast<size_t>(frame.width) * frame.height * 4);
    }
    std::fill(sound.begin(), sound.end(), 0.0f);
    decoder.Sound()->Render(sound.data(), 735);
    for (float v : sound) sum += v * v;
    count += sound.size();
  }
  played.soundRms = count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
  return played;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct ClipTest : ::testing::Test {
  void SetUp() override {
    if (!testing::HaveFfmpegProgram()) GTEST_SKIP() << "the ffmpeg program is not installed";
  }
  TempDir dir;
  FfmpegVideoDecoder decoder;
};

TEST_F(ClipTest, ClipsOfEachContainerDecodeAtTheirPaceWithSoundAndEnd) {
  struct Case {
    const char* file;
    ClipSpec options;
  };
  const Case cases[] = {
      {"clip.avi", {"mpeg4", "pcm_s16le", 64, 48, 10, 0.5, 440}},
      {"clip.mpg", {"mpeg1video", "mp2", 64, 48, 25, 0.5, 440}},
      {"clip.wmv", {"wmv2", "wmav2", 64, 48, 10, 0.5, 440}},
      {"still.avi", {"mpeg4", "", 32, 32, 10, 0.5, 440}},
      {"tone.wav", {"", "pcm_s16le", 0, 0, 0, 0.5, 440}},
  };
  for (const Case& c : cases) {
    std::string path = dir.File(c.file);
    ASSERT_TRUE(testing::MakeClip(path, c.options)) << c.file;
    ASSERT_TRUE(OpenClipFile(decoder, path)) << c.file;
    EXPECT_EQ(decoder.HasPicture(), !c.options.videoCodec.empty()) << c.file;
    EXPECT_EQ(decoder.HasSound(), !c.options.audioCodec.empty()) << c.file;
    Played played = PlayToEnd(decoder);
    EXPECT_GE(played.endedAt, 450000) << c.file;
    EXPECT_LE(played.endedAt, 700000) << c.file;
    if (!c.options.videoCodec.empty()) {
      int frames = static_cast<int>(std::ceil(c.options.seconds * c.options.framesPerSecond));
      EXPECT_GE(played.pictures, frames - 1) << c.file;
      EXPECT_LE(played.pictures, frames) << c.file;
      EXPECT_EQ(played.width, c.options.width) << c.file;
      EXPECT_EQ(played.height, c.options.height) << c.file;
    } else {
      EXPECT_EQ(played.pictures, 0) << c.file;
    }
    if (!c.options.audioCodec.empty()) {
      EXPECT_GT(played.soundRms, 0.03) << c.file;  // the test tone's sine has 0.088
    } else {
      EXPECT_EQ(played.soundRms, 0.0) << c.file;
    }
    decoder.Close();
    VideoFrame none;
    EXPECT_FALSE(decoder.Advance(0, none));
  }
}

TEST(FfmpegSamples, TheSampleClipsPlayToTheirEnd) {
  for (const char* name : {"pygame_blue.mpg", "wpf_bee.wmv"}) {
    std::string path = std::string(KQ_SAMPLES_DIR) + "/video/" + name;
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " missing";
    FfmpegVideoDecoder decoder;
    ASSERT_TRUE(OpenClipFile(decoder, path)) << name;
    Played played = PlayToEnd(decoder);
    EXPECT_GT(played.pictures, 0) << name;
    EXPECT_GT(played.endedAt, 0) << name;
  }
}

// The decoder reads through the stream it is given: the sample clips held in memory play as they
// do from the disk.
TEST(FfmpegSamples, ClipsPlayTheSameFromAStreamInMemory) {
  for (const char* name : {"pygame_blue.mpg", "wpf_bee.wmv"}) {
    std::string path = std::string(KQ_SAMPLES_DIR) + "/video/" + name;
    std::vector<uint8_t> bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty()) << path << " missing";
    FfmpegVideoDecoder fromDisk;
    ASSERT_TRUE(OpenClipFile(fromDisk, path)) << name;
    Played expected = PlayToEnd(fromDisk);
    MemoryFileSystem files("/clips");
    files.AddFile(name, bytes);
    FfmpegVideoDecoder fromMemory;
    std::string inMemory = std::string("/clips/") + name;
    ASSERT_TRUE(fromMemory.Open(files.OpenFile(inMemory), inMemory, RATE)) << name;
    Played played = PlayToEnd(fromMemory);
    EXPECT_EQ(played.pictures, expected.pictures) << name;
    EXPECT_EQ(played.width, expected.width) << name;
    EXPECT_EQ(played.height, expected.height) << name;
    EXPECT_EQ(played.endedAt, expected.endedAt) << name;
    EXPECT_EQ(played.soundRms, expected.soundRms) << name;
    EXPECT_EQ(files.OpenCount(inMemory), 1) << name;
  }
}

TEST_F(ClipTest, DamagedAndForeignFilesAreRefusedOrEndNeverHang) {
  std::string clip = dir.File("clip.avi");
  ASSERT_TRUE(testing::MakeClip(clip, {"mpeg4", "pcm_s16le", 64, 48, 10, 2.0, 440}));
  std::vector<uint8_t> bytes = ReadFile(clip);
  dir.Write("head.avi", std::span(bytes).first(100));
  dir.Write("half.avi", std::span(bytes).first(bytes.size() / 2));
  std::vector<uint8_t> garbage(5000);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 7919 % 251);
  dir.Write("garbage.avi", garbage);
  dir.Write("song.mid", testing::QuarterNoteSong(4));
  dir.Write("empty.wmv", "");
  dir.Write("list.m3u8", "#EXTM3U\n#EXTINF:1,\nclip.avi\n");
  std::vector<uint8_t> bee = ReadFile(std::string(KQ_SAMPLES_DIR) + "/video/wpf_bee.wmv");
  ASSERT_FALSE(bee.empty()) << "wpf_bee.wmv missing under " << KQ_SAMPLES_DIR;
  dir.Write("bee.wmv", std::span(bee).first(600));  // inside its 985-byte header
  for (const char* name : {"head.avi", "garbage.avi", "song.mid", "empty.wmv", "list.m3u8", "missing.avi"}) {
    EXPECT_FALSE(OpenClipFile(decoder, dir.File(name))) << name;
  }
  EXPECT_FALSE(OpenClipFile(decoder, dir.File("bee.wmv")));
  // Cut in the middle: what is there plays, then the clip ends.
  ASSERT_TRUE(OpenClipFile(decoder, dir.File("half.avi")));
  Played played = PlayToEnd(decoder);
  EXPECT_GT(played.pictures, 0);
  EXPECT_GT(played.endedAt, 0);
  EXPECT_LT(played.endedAt, 2100000);
}

TEST_F(ClipTest, InTheMediaWindowAClipEndsWithTheStopNotification) {
  ASSERT_TRUE(testing::MakeClip(dir.File("clip.AVI"), {"mpeg4", "pcm_s16le", 64, 48, 10, 0.5, 440}));
  testing::MediaTables tables(dir.Path(), nullptr, &decoder);
  InitialiseMedia(*tables.media, *tables.mixer, tables.midiSynth, tables.videoDecoder);
  MediaContext context = tables.Context();
  ASSERT_TRUE(MediaPlay(context, "clip.AVI", false));
  EXPECT_TRUE(tables.videoPlaying);
  EXPECT_EQ(tables.media->frame.width, 64);
  std::vector<float> mixed(2 * 735);
  double sum = 0.0;
  int steps = 0;
  while (tables.media->playing && steps < 600) {
    tables.clock.Advance(STEP);
    UpdateMedia(context);
    tables.mixer->Mix(mixed.data(), 735);
    for (float v : mixed) sum += v * v;
    ++steps;
  }
  EXPECT_FALSE(tables.media->windowOpen);
  EXPECT_FALSE(tables.videoPlaying);
  EXPECT_GE(steps, 28);  // half a second is 30 steps
  EXPECT_LE(steps, 40);
  EXPECT_GT(sum, 1.0);  // its sound came through the mixer
}

#else
TEST(FfmpegVideoDecoder, NotBuiltIn) { GTEST_SKIP() << "built without FFmpeg"; }
#endif

}  // namespace
}  // namespace kq
