// The FFmpeg video encoder: the container by extension; the sound comes out the same however it is
// handed in, in step with the pictures and whole to its last sample; a picture given for several
// frames fills them all.
#if KQ_HAVE_FFMPEG
#include "ffmpeg/ffmpeg_video_encoder.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/video_clip.h"

namespace kq {
namespace {

#if KQ_HAVE_FFMPEG

// Encodes made-up pictures and sound into temporary files, decodes them again with the test
// helpers and compares the result with what went in. The fixture's encode step runs the whole
// order of calls: open, pictures, sound, finish. Sound is judged by its noise level against the
// source and exactly between two encodings, pictures byte by byte. Container choice and refusals
// are checked without decoding anything.
constexpr int RATE = 44100;
constexpr int WIDTH = 64;
constexpr int HEIGHT = 48;

TEST(VideoMuxerFor, TheExtensionPicksTheContainer) {
  struct Case {
    const char* path;
    const char* muxer;  // null: refused
  };
  // Case does not matter and only the last extension counts: a dot in a folder name, a bare "mp4"
  // or an extra ".txt" gives no container.
  const Case cases[] = {
      {"clip.mp4", "mp4"},          {"out/CLIP.MP4", "mp4"},   {"a.b.MkV", "matroska"},
      {"share.webm", "webm"},       {"clip.avi", nullptr},     {"mp4", nullptr},
      {"folder.mp4/clip", nullptr}, {"clip.mp4.txt", nullptr}, {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const char* muxer = VideoMuxerFor(c.path);
    if (c.muxer == nullptr) {
      EXPECT_EQ(muxer, nullptr);
    } else {
      ASSERT_NE(muxer, nullptr);
      EXPECT_STREQ(muxer, c.muxer);
    }
  }
}

// A rising tone with a click every 1000 frames, so any shift or gap shows.
std::vector<int16_t> TestSound(size_t frames) {
  std::vector<int16_t> stereo(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / RATE;
    // The pitch climbs from 300 Hz by 800 Hz a second, so no two stretches are alike. With the
    // click the peak is 0.7, about 22937 of 32767, so the cast cannot overflow.
    double tone = 0.4 * std::sin(2.0 * M_PI * (300.0 + 400.0 * t) * t);
    if (i % 1000 < 4) tone += 0.3;
    stereo[2 * i] = static_cast<int16_t>(tone * 32767.0);
    // The right channel is inverted and quieter, so swapped or merged channels show too.
    stereo[2 * i + 1] = static_cast<int16_t>(-tone * 16000.0);
  }
  return stereo;
}

// A picture whose colour says which frame it was handed in for.
std::vector<uint8_t> TestPicture(uint8_t shade) {
  std::vector<uint8_t> rgba(static_cast<size_t>(WIDTH) * HEIGHT * 4, 255);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = shade;
    rgba[i + 1] = static_cast<uint8_t>(255 - shade);
    // Four times the column, 0 to 252 across the 64 columns, which fits a byte and makes a
    // sideways shift visible.
    rgba[i + 2] = static_cast<uint8_t>((i / 4) % WIDTH * 4);
  }
  return rgba;
}

// Returns the energy of the error and puts that of `a`, the reference, in `signal`. Only the
// common length is compared, so padding at the end of `b` does not count.
double Difference(const std::vector<int16_t>& a, const std::vector<int16_t>& b, double& signal) {
  double noise = 0.0;
  signal = 0.0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    signal += static_cast<double>(a[i]) * a[i];
    noise += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
  }
  return noise;
}

class VideoEncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The encoder itself does not need the program; these tests skip without it because they go on
    // to decode what they wrote.
    if (!testing::HaveFfmpegProgram()) GTEST_SKIP() << "the ffmpeg program is not installed";
  }

  // Encodes 30 frames (three pictures, ten frames each) and `sound`, handed in `chunk` frames at a
  // time, into `name`.
  std::string Encode(const std::string& name, const std::vector<int16_t>& sound, size_t chunk) {
    VideoExportSettings settings;
    settings.path = dir.File(name);
    settings.pictureWidth = settings.width = WIDTH;
    settings.pictureHeight = settings.height = HEIGHT;
    settings.sampleRate = RATE;
    // Needed for the byte-exact picture comparison.
    settings.lossless = true;
    FfmpegVideoEncoder encoder;
    std::string error;
    EXPECT_TRUE(encoder.Open(settings, error)) << error;
    for (uint8_t shade : {40, 120, 200}) {
      std::vector<uint8_t> picture = TestPicture(shade);
      EXPECT_TRUE(encoder.AddPicture(picture.data(), 10, error)) << error;
    }
    for (size_t first = 0; first < sound.size() / 2; first += chunk) {
      // The last piece is whatever remains. Sizes are in stereo frames, hence the halving here and
      // the doubling of the offset below; a `chunk` larger than the sound hands it over in one
      // call.
      size_t frames = std::min(chunk, sound.size() / 2 - first);
      EXPECT_TRUE(encoder.AddSound(sound.data() + 2 * first, frames, error)) << error;
    }
    EXPECT_TRUE(encoder.Finish(error)) << error;
    EXPECT_FALSE(encoder.Finish(error));  // once only
    return settings.path;
  }

  testing::TempDir dir;
};

TEST_F(VideoEncoderTest, SoundIsTheSameHoweverItIsHandedIn) {
  // Half a second and a bit: not a whole number of codec frames.
  const std::vector<int16_t> sound = TestSound(RATE / 2 + 123);
  for (const char* extension : {".mp4", ".webm"}) {
    SCOPED_TRACE(extension);
    std::vector<int16_t> whole;
    ASSERT_TRUE(
        testing::DecodeClipSound(Encode(std::string("whole") + extension, sound, sound.size()), RATE, whole));
    // Every sample of the source is there; at most one codec frame of padding follows.
    ASSERT_GE(whole.size(), sound.size());
    EXPECT_LE(whole.size(), sound.size() + 2 * 1024);
    double signal = 0.0;
    double noise = Difference(sound, whole, signal);
    // Above 20 dB the error has less than a hundredth of the sound's energy. The codec may change
    // samples, so equality with the source is not asked for.
    EXPECT_GT(10.0 * std::log10(signal / noise), 20.0);
    for (size_t chunk : {1, 7, 735}) {
      SCOPED_TRACE(chunk);
      std::vector<int16_t> pieces;
      ASSERT_TRUE(testing::DecodeClipSound(Encode("chunk" + std::to_string(chunk) + extension, sound, chunk),
                                           RATE, pieces));
      // Compared with the one-call encoding and not with the source: the pieces must be joined
      // before coding, so that call sizes leave no trace in the result.
      EXPECT_TRUE(pieces == whole);
    }
  }
}

TEST_F(VideoEncoderTest, APictureForSeveralFramesFillsThemAll) {
  std::vector<uint8_t> frames;
  ASSERT_TRUE(testing::DecodeClipPictures(Encode("frames.mkv", TestSound(RATE / 2), RATE), frames));
  const size_t bytes = static_cast<size_t>(WIDTH) * HEIGHT * 3;
  ASSERT_EQ(frames.size(), 30 * bytes);
  for (size_t frame = 0; frame < 30; ++frame) {
    SCOPED_TRACE(frame);
    // Frames 0 to 9 have shade 40, 10 to 19 have 120 and 20 to 29 have 200, the order in which
    // they were encoded.
    std::vector<uint8_t> picture = TestPicture(static_cast<uint8_t>(40 + 80 * (frame / 10)));
    std::vector<uint8_t> rgb;
    // Copies three of each pixel's four bytes, as the decoded pictures have no alpha.
    for (size_t i = 0; i < picture.size(); i += 4) rgb.insert(rgb.end(), &picture[i], &picture[i + 3]);
    EXPECT_TRUE(
        std::equal(rgb.begin(), rgb.end(), frames.begin() + static_cast<std::ptrdiff_t>(frame * bytes)));
  }
}

TEST(VideoEncoder, RefusesWhatItCannotWrite) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    int width, height;
    bool lossless;
    const char* message;
  };
  const Case cases[] = {
      {"clip.mov", 64, 48, false, "unknown video file extension"},
      {"missing/clip.mp4", 64, 48, false, "cannot create the video file"},
      {"odd.mp4", 63, 48, false, "must be even"},
      {"odd.webm", 64, 47, false, "must be even"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoExportSettings settings;
    settings.path = dir.File(c.name);
    settings.pictureWidth = settings.width = c.width;
    settings.pictureHeight = settings.height = c.height;
    settings.lossless = c.lossless;
    FfmpegVideoEncoder encoder;
    std::string error;
    EXPECT_FALSE(encoder.Open(settings, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // One pixel is far less than a 64 x 48 picture, so an encoder that failed to open must refuse
    // before it reads any of it.
    uint8_t pixel[4] = {};
    EXPECT_FALSE(encoder.AddPicture(pixel, 1, error));
    // A refusal leaves no file behind, even when the size and not the path was the reason.
    EXPECT_FALSE(std::filesystem::exists(settings.path));
  }
  // Odd sizes are fine where the pictures stay RGB.
  VideoExportSettings settings;
  settings.path = dir.File("odd-lossless.mp4");
  settings.pictureWidth = settings.width = 63;
  settings.pictureHeight = settings.height = 47;
  settings.lossless = true;
  FfmpegVideoEncoder encoder;
  std::string error;
  EXPECT_TRUE(encoder.Open(settings, error)) << error;
  // Finishing succeeds although no picture or sound was added.
  EXPECT_TRUE(encoder.Finish(error)) << error;
}

#else
// Keeps a visible skipped test in builds without the library.
TEST(FfmpegVideoEncoder, NotBuiltIn) { GTEST_SKIP() << "built without FFmpeg"; }
#endif

}  // namespace
}  // namespace kq
