// kqheadless --video on the demo movie: the file holds one frame per step, the pictures of the
// --png frames and the sound of the --audio output, in the container its extension names; a file
// that cannot be made stops the run before it starts.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "formats/wav_reader.h"
#include "support/kqi_writer.h"
#include "support/kqv_writer.h"
#include "support/png_picture.h"
#include "support/run_headless.h"
#include "support/temp_dir.h"
#include "support/video_clip.h"

namespace kq {
namespace {

const std::string DEMO_MOVIE = std::string(KQ_DEMO_DIR) + "/movie";
// Clips are decoded at this rate whatever their codec uses, so that their samples line up one to
// one with those of the WAV file.
constexpr int RATE = 44100;

using Picture = testing::RgbPicture;

// Interleaved stereo in -1..1.
std::vector<float> ReadWavSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  SoundClip clip;
  // An unreadable file and one that is not stereo both give an empty result, which the caller has
  // to check for before comparing.
  if (!ReadWav(bytes, clip) || clip.format.channels != 2) return {};
  return clip.samples;
}

std::vector<float> ToFloat(const std::vector<int16_t>& samples) {
  std::vector<float> out(samples.size());
  // Dividing by 32768 maps -32768 to exactly -1, while 32767 stays just below 1.
  for (size_t i = 0; i < samples.size(); ++i) out[i] = static_cast<float>(samples[i]) / 32768.0f;
  return out;
}

// Frame `index` of decoded pictures of `bytes` each.
std::vector<uint8_t> FrameOf(const std::vector<uint8_t>& frames, size_t bytes, size_t index) {
  // An index past the end gives an empty vector. A comparison with a real picture then fails
  // instead of reading beyond the buffer.
  if ((index + 1) * bytes > frames.size()) return {};
  auto first = frames.begin() + static_cast<std::ptrdiff_t>(index * bytes);
  return std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(bytes));
}

struct SoundMatch {
  int lag = 0;  // the decoded sound is this many frames late
  // Starts below any ratio a usable comparison gives, so the first such lag replaces it. Silence
  // or too little sound leaves it in place, because the logarithm of zero is minus infinity.
  double snrDb = -1000.0;
};

// The lag within +-maxLag frames at which the decoded sound differs least from the reference, and
// the reference's power over that difference's.
SoundMatch MatchSound(const std::vector<float>& reference, const std::vector<float>& decoded, int maxLag) {
  SoundMatch best;
  // The samples are interleaved stereo, so half their number is the number of frames. The shorter
  // sound sets the limit.
  const long frames = static_cast<long>(std::min(reference.size(), decoded.size()) / 2);
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    double signal = 0.0, noise = 0.0;
    // Leaves maxLag frames out at both ends, so i + lag stays within 0 and frames - 1 for the
    // whole range of lags. It also makes each lag measure the same stretch of the reference, which
    // keeps the ratios comparable.
    for (long i = maxLag; i + maxLag < frames; ++i) {
      for (long c = 0; c < 2; ++c) {
        double r = reference[static_cast<size_t>(2 * i + c)];
        double d = decoded[static_cast<size_t>(2 * (i + lag) + c)];
        signal += r * r;
        noise += (r - d) * (r - d);
      }
    }
    // The floor avoids a division by zero when the two sounds are identical.
    double snr = 10.0 * std::log10(signal / std::max(noise, 1e-12));
    if (snr > best.snrDb) best = {lag, snr};
  }
  return best;
}

// Peak signal-to-noise ratio of two pictures of the same size (dB), and the mean of b - a per channel.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, double bias[3]) {
  double squared = 0.0;
  double sums[3] = {};
  // Runs over the length of `a`, so `b` must be at least as long; callers check the size of the
  // decoded frames first.
  for (size_t i = 0; i < a.size(); ++i) {
    double d = static_cast<double>(b[i]) - static_cast<double>(a[i]);
    squared += d * d;
    sums[i % 3] += d;
  }
  // The bias shows a shift in one direction, which the squared error cannot tell from noise:
  // errors of +2 and -2 cancel here but still add up in the PSNR.
  for (int c = 0; c < 3; ++c) bias[c] = sums[c] / static_cast<double>(a.size() / 3);
  double mse = squared / static_cast<double>(a.size());
  // Identical pictures have no error to divide by and get 99 dB. A mean squared error of 1 gives
  // about 48 dB.
  return mse > 0.0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// Halves a picture by averaging each 2 x 2 block.
std::vector<uint8_t> Halve(const Picture& picture) {
  // An odd last row or column is dropped.
  const int w = picture.width / 2, h = picture.height / 2;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            sum += picture.rgb[(static_cast<size_t>(2 * y + dy) * picture.width + 2 * x + dx) * 3 + c];
          }
        }
        // Adding 2 rounds to the nearest level, with halves going up: 10, 10, 11 and 11 sum to 42
        // and give 11, where plain division would give 10.
        out[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint8_t>((sum + 2) / 4);
      }
    }
  }
  return out;
}

// Tests ask this before they look at the exit code, so a machine without a device skips them
// instead of failing.
bool UsableGl(const testing::HeadlessResult& result) {
  return result.standardError.find("no OpenGL device") == std::string::npos;
}

// One export of the demo movie with its --png frames and --audio output beside it.
struct Export {
  testing::HeadlessResult result;
  std::string video;
  std::string wav;
  // Keyed by step number, counted from 1, while the decoded frames count from 0.
  std::map<uint64_t, Picture> pngs;
};

// The output names all begin with the clip's name, so several exports can share one folder.
// Pictures that could not be read are not reported here: they only show up in the caller's
// comparisons, which is why callers check for a usable device before they touch them.
Export RunExport(const testing::TempDir& dir, const std::string& name, uint64_t steps,
                 const std::vector<uint64_t>& pngSteps, const std::vector<std::string>& extra) {
  Export run;
  run.video = dir.File(name);
  run.wav = dir.File(name + ".wav");
  std::vector<std::string> args = {"--steps", std::to_string(steps), "--video", run.video, "--audio",
                                   run.wav};
  for (uint64_t step : pngSteps) {
    args.push_back("--png");
    args.push_back(std::to_string(step) + "=" + dir.File(name + "." + std::to_string(step) + ".png"));
  }
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(DEMO_MOVIE);
  run.result = testing::RunHeadless(args);
  for (uint64_t step : pngSteps)
    testing::ReadRgbPng(dir.File(name + "." + std::to_string(step) + ".png"), run.pngs[step]);
  return run;
}

class VideoExportTest : public ::testing::Test {
 protected:
  // Skipping here keeps the test body from running at all. A build that does not define
  // KQ_HAVE_FFMPEG counts as having it; only an explicit 0 skips.
  void SetUp() override {
#if defined(KQ_HAVE_FFMPEG) && !KQ_HAVE_FFMPEG
    GTEST_SKIP() << "this build has no video export";
#endif
    if (!testing::HaveFfmpegProgram()) GTEST_SKIP() << "the ffmpeg program is not installed";
  }
  testing::TempDir dir;
};

// Built only where the build has no FFmpeg.
#if defined(KQ_HAVE_FFMPEG) && !KQ_HAVE_FFMPEG
TEST(VideoExportWithoutFfmpeg, TheBuildSaysItHasNone) {
  testing::TempDir dir;
  auto result = testing::RunHeadless({"--video", dir.File("clip.mp4"), DEMO_MOVIE});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.standardError.find("this build has no video export"), std::string::npos)
      << result.standardError;
  EXPECT_TRUE(result.report.is_null());
  EXPECT_FALSE(std::filesystem::exists(dir.File("clip.mp4")));
}
#endif

// Compares one run with itself: the decoded video against the PNG frames, and the decoded sound
// against the WAV file. The pictures must match byte for byte, which works because the streams are
// stored as RGB planes (gbrp) and go through no colour conversion. The sound codecs are lossy even
// here, so the sound only has to come close.
TEST_F(VideoExportTest, LosslessFileHoldsThePngFramesAndTheMixedSound) {
  struct Case {
    const char* name;
    const char* size;
    const char* videoCodec;
    const char* audioCodec;
  };
  const Case cases[] = {
      {"demo.mp4", "640x480", "h264", "aac"},
      {"demo.mkv", "320x240", "h264", "opus"},
      {"demo.webm", "320x240", "vp9", "opus"},
  };
  const uint64_t steps = 100;
  // The first frame, frames either side of the motion change and the second sound, and the last.
  const std::vector<uint64_t> chosen = {1, 50, 90, 91, 100};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Export run = RunExport(dir, c.name, steps, chosen, {"--size", c.size, "--video-lossless"});
    if (!UsableGl(run.result)) GTEST_SKIP() << "no offscreen OpenGL here: " << run.result.standardError;
    ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;
    // Progress is for terminals; a file gets none.
    EXPECT_EQ(run.result.standardError.find("fps"), std::string::npos) << run.result.standardError;

    std::string streams = testing::ProbeClipStreams(run.video);
    EXPECT_NE(streams.find(std::string("codec_name=") + c.videoCodec), std::string::npos) << streams;
    EXPECT_NE(streams.find(std::string("codec_name=") + c.audioCodec), std::string::npos) << streams;
    EXPECT_NE(streams.find("pix_fmt=gbrp"), std::string::npos) << streams;

    std::vector<uint8_t> frames;
    ASSERT_TRUE(testing::DecodeClipPictures(run.video, frames));
    const Picture& first = run.pngs[1];
    // Catches a PNG that was not read, whose size of 0 would otherwise be the divisor below.
    ASSERT_GT(first.width, 0);
    const size_t frameBytes = first.rgb.size();
    // A remainder would mean that the video's size differs from the PNG's, or that a frame is cut
    // short.
    ASSERT_EQ(frames.size() % frameBytes, 0u);
    EXPECT_EQ(frames.size() / frameBytes, steps);
    for (uint64_t step : chosen) {
      SCOPED_TRACE(step);
      EXPECT_TRUE(FrameOf(frames, frameBytes, step - 1) == run.pngs[step].rgb);
    }

    std::vector<int16_t> decoded;
    ASSERT_TRUE(testing::DecodeClipSound(run.video, RATE, decoded));
    std::vector<float> reference = ReadWavSamples(run.wav);
    ASSERT_FALSE(reference.empty());
    // Whole codec frames: the file may end up to one frame (1024 samples, or 960 at 48 kHz) later.
    EXPECT_GE(decoded.size(), reference.size());
    // The factor 2 is for the two interleaved channels.
    EXPECT_LE(decoded.size(), reference.size() + 2 * 1024);
    // The search covers 48 frames each way, about 1 ms. The sound has to fit best unshifted, so
    // encoder delay that the container fails to account for shows up as a lag, or as a poor ratio
    // when it exceeds the search.
    SoundMatch match = MatchSound(reference, ToFloat(decoded), 48);
    EXPECT_EQ(match.lag, 0);
    EXPECT_GT(match.snrDb, 22.0);
  }
}

TEST_F(VideoExportTest, EachBatchFrameStandsForEveryStepOfItsBatch) {
  // Batches of 4; the last one runs steps 21 and 22 only. Step 6's frame is the one drawn after 8.
  Export run = RunExport(dir, "batched.mp4", 22, {4, 6, 8, 22},
                         {"--size", "320x240", "--batch", "4", "--video-lossless"});
  if (!UsableGl(run.result)) GTEST_SKIP() << "no offscreen OpenGL here: " << run.result.standardError;
  ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;
  std::vector<uint8_t> frames;
  ASSERT_TRUE(testing::DecodeClipPictures(run.video, frames));
  const size_t frameBytes = 320 * 240 * 3;
  // The batches end at steps 4, 8, 12, 16, 20 and 22, so six pictures are drawn, but the file
  // still holds 22 frames and keeps pace with the sound.
  ASSERT_EQ(frames.size(), 22 * frameBytes);
  EXPECT_TRUE(run.pngs[6].rgb == run.pngs[8].rgb);
  EXPECT_FALSE(run.pngs[4].rgb == run.pngs[8].rgb);  // the movie moves between the batches
  struct Held {
    size_t first, last;
    uint64_t pngStep;
  };
  // Indices count from 0: 4 to 7 are steps 5 to 8 and hold the picture drawn after step 8. The
  // short last batch fills just the two frames 20 and 21.
  for (const Held& held : {Held{0, 3, 4}, Held{4, 7, 8}, Held{20, 21, 22}}) {
    for (size_t index = held.first; index <= held.last; ++index) {
      SCOPED_TRACE(index);
      EXPECT_TRUE(FrameOf(frames, frameBytes, index) == run.pngs[held.pngStep].rgb);
    }
  }
}

TEST_F(VideoExportTest, LossyPicturesStayCloseToTheFrames) {
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    int width, height;
    const char* videoCodec;
  };
  const Case cases[] = {
      {"lossy.mp4", {}, 640, 480, "h264"},
      {"lossy.webm", {}, 640, 480, "vp9"},
      {"small.mp4", {"--video-size", "320x240"}, 320, 240, "h264"},
  };
  const std::vector<uint64_t> chosen = {30, 60};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Export run = RunExport(dir, c.name, 60, chosen, c.extra);
    if (!UsableGl(run.result)) GTEST_SKIP() << "no offscreen OpenGL here: " << run.result.standardError;
    ASSERT_EQ(run.result.exitCode, 0) << run.result.standardError;
    std::string streams = testing::ProbeClipStreams(run.video);
    EXPECT_NE(streams.find(std::string("codec_name=") + c.videoCodec), std::string::npos) << streams;
    // This format stores colour at half the resolution in both directions, so the pictures can
    // only be compared by their error, not byte for byte.
    EXPECT_NE(streams.find("pix_fmt=yuv420p"), std::string::npos) << streams;
    EXPECT_NE(streams.find("width=" + std::to_string(c.width) + "|height=" + std::to_string(c.height)),
              std::string::npos)
        << streams;

    std::vector<uint8_t> frames;
    ASSERT_TRUE(testing::DecodeClipPictures(run.video, frames));
    const size_t frameBytes = static_cast<size_t>(c.width) * c.height * 3;
    // Fixes the frame count and also guarantees that FrameOf below returns a full picture, which
    // Psnr relies on.
    ASSERT_EQ(frames.size(), 60 * frameBytes);
    for (uint64_t step : chosen) {
      SCOPED_TRACE(step);
      const Picture& png = run.pngs[step];
      // --video-size changes the video but not the PNG frames. The 640 x 480 picture is therefore
      // halved before it is compared with the 320 x 240 one.
      std::vector<uint8_t> expected = png.width == c.width ? png.rgb : Halve(png);
      double bias[3];
      double psnr = Psnr(expected, FrameOf(frames, frameBytes, step - 1), bias);
      // 32 dB allows a mean squared error of about 41, or some 6 levels per channel.
      EXPECT_GT(psnr, 32.0);
      // A wrong colour matrix or range shifts whole channels.
      for (double b : bias) EXPECT_LT(std::abs(b), 1.5);
    }
  }
}

// A movie of six flat, saturated squares: where a wrong colour matrix or range shows most.
const uint32_t SQUARE_COLOURS[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
const int SQUARE_X[] = {110, 320, 530};  // centres, in the 640 x 480 screen
const int SQUARE_Y[] = {120, 360};

// Writes a program folder of its own inside the test's folder. The squares stand in two rows of
// three: number 4 is in column 4 % 3 = 1 and row 4 / 3 = 1, so its centre is at 320, 360.
void WriteSquaresMovie(const testing::TempDir& dir) {
  dir.MakeDir("squares/Data");
  testing::KqvMovie movie;
  // Longer than the 90 steps the test runs, so the movie does not reach its end during the export.
  movie.frameCount = 120;
  for (size_t i = 0; i < std::size(SQUARE_COLOURS); ++i) {
    std::string file = "square" + std::to_string(i) + ".kqi";
    uint32_t colour = SQUARE_COLOURS[i];
    dir.Write("squares/Data/" + file,
              testing::WriteKqi(testing::MakeKqiImage(128, 128, [&](int, int) { return colour; })));
    testing::KqvObject square;
    square.name = file;
    square.kind = 0;
    square.resourceFile = file;
    // A single key at frame 0 keeps the square still, so its colour can settle in the encoded
    // video.
    square.keys = {testing::KqvPlacementKey(0, static_cast<float>(SQUARE_X[i % 3]),
                                            static_cast<float>(SQUARE_Y[i / 3]))};
    movie.objects.push_back(square);
  }
  dir.Write("squares/Data/Movie.KQV", testing::WriteKqv(movie));
}

TEST_F(VideoExportTest, LossyColoursOfFlatAreasKeepTheirValues) {
  WriteSquaresMovie(dir);
  const std::string png = dir.File("squares.png");
  for (const char* name : {"squares.mp4", "squares.webm"}) {
    SCOPED_TRACE(name);
    const std::string video = dir.File(name);
    // Late enough for the fade-in to be over.
    auto result =
        testing::RunHeadless({"--steps", "90", "--video", video, "--png", "90=" + png, dir.File("squares")});
    if (!UsableGl(result)) GTEST_SKIP() << "no offscreen OpenGL here: " << result.standardError;
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    Picture picture;
    ASSERT_TRUE(testing::ReadRgbPng(png, picture));
    std::vector<uint8_t> frames;
    ASSERT_TRUE(testing::DecodeClipPictures(video, frames));
    // Step 90 is the frame at index 89, the same moment as the PNG.
    const std::vector<uint8_t> last = FrameOf(frames, picture.rgb.size(), 89);
    ASSERT_FALSE(last.empty());
    for (size_t i = 0; i < std::size(SQUARE_COLOURS); ++i) {
      SCOPED_TRACE(i);
      // The middle of the square, well inside its edges; the frame shows it in one colour.
      const int cx = SQUARE_X[i % 3], cy = SQUARE_Y[i / 3];
      const uint8_t* want = &picture.rgb[(static_cast<size_t>(cy) * picture.width + cx) * 3];
      double sums[3] = {};
      int count = 0;
      for (int y = cy - 40; y <= cy + 40; ++y) {
        for (int x = cx - 40; x <= cx + 40; ++x) {
          const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
          // The PNG has to be flat over the 81 x 81 pixels, or one pixel could not stand for the
          // whole area as the expected colour.
          ASSERT_EQ(std::memcmp(&picture.rgb[at], want, 3), 0) << x << "," << y;
          for (int c = 0; c < 3; ++c) sums[c] += last[at + c];
          ++count;
        }
      }
      for (int c = 0; c < 3; ++c) {
        // Guards the reference itself: if the renderer drew a washed-out square, the comparison
        // below would pass without testing strong colours.
        EXPECT_EQ(want[c] > 200 || want[c] < 40, true) << "not a saturated colour: " << int(want[c]);
        // Averaging 6561 pixels evens out coding noise and leaves the steady shift that a wrong
        // matrix or range causes.
        EXPECT_NEAR(sums[c] / count, want[c], 3.0) << "channel " << c;
      }
    }
  }
}

TEST_F(VideoExportTest, BadFileOrOptionsStopBeforeTheRun) {
  // A plain file where the path below needs a folder, so creating the clip under it has to fail.
  dir.Write("file.txt", std::string_view("not a folder"));
  struct Case {
    std::vector<std::string> args;
    const char* message;
    bool needsDevice;  // refused once the device is made
  };
  const Case cases[] = {
      {{"--video", dir.File("clip.avi")}, "unknown video file extension", true},
      {{"--video", dir.File("clip")}, "unknown video file extension", true},
      {{"--video", dir.File("missing/clip.mp4")}, "cannot create the video file", true},
      {{"--video", dir.File("file.txt/clip.mp4")}, "cannot create the video file", true},
      {{"--video", dir.File("clip.mp4"), "--video-size", "321x240"}, "must be even", true},
      {{"--video", dir.File("clip.mp4"), "--no-gl"}, "cannot go with --no-gl", false},
      {{"--video", dir.File("clip.mp4"), "--video-size", "320"}, "bad --video-size", false},
      {{"--video-size", "320x240"}, "--video-size needs --video", false},
      {{"--video-lossless"}, "--video-lossless needs --video", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = c.args;
    args.push_back(DEMO_MOVIE);
    auto result = testing::RunHeadless(args);
    // Without a device such a run ends with the device message before it gets to this check, so
    // just this case is passed over and the option errors are still tested.
    if (c.needsDevice && !UsableGl(result)) continue;
    EXPECT_EQ(result.exitCode, 2) << result.standardError;
    EXPECT_NE(result.standardError.find(c.message), std::string::npos) << result.standardError;
    EXPECT_TRUE(result.report.is_null());  // nothing ran, so no report
  }
  // A refused export must not leave a file behind, even where the name was good and only another
  // option was wrong.
  for (const char* name : {"clip.avi", "clip", "clip.mp4"})
    EXPECT_FALSE(std::filesystem::exists(dir.File(name)));
}

TEST_F(VideoExportTest, AFullDiskIsReportedAndTheRunStillEnds) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // Every write to the file fails once its first buffer goes out.
  std::filesystem::create_symlink("/dev/full", dir.File("full.webm"));
  auto result = testing::RunHeadless({"--steps", "120", "--video", dir.File("full.webm"), DEMO_MOVIE});
  if (!UsableGl(result)) GTEST_SKIP() << "no offscreen OpenGL here: " << result.standardError;
  // Exit code 1 marks a run that took place but lost its output; the refusals in the test above
  // give 2 and no report.
  EXPECT_EQ(result.exitCode, 1) << result.standardError;
  EXPECT_NE(result.standardError.find("No space left on device"), std::string::npos) << result.standardError;
  ASSERT_FALSE(result.report.is_null());
  EXPECT_EQ(result.report["steps"], 120);
}

// Runs kqheadless with its output on a terminal; returns what the terminal showed.
std::string RunOnTerminal(const std::vector<std::string>& arguments, int& exitCode) {
  // These strings own the text that argv points to, so they must stay unchanged until the child
  // has called execv.
  std::vector<std::string> args = {KQ_HEADLESS_PATH};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int terminal = -1;
  // The child's standard input, output and error all become the new terminal, so what it writes to
  // either output arrives mixed in `shown`.
  pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit leaves without running the exit handlers or flushing
    // the buffers copied from the test process.
    _exit(127);
  }
  std::string shown;
  // When no child could be started exitCode keeps the caller's value, so callers preset it to
  // something other than 0.
  if (pid < 0) return shown;
  char buffer[4096];
  // Reading goes on until the child's side closes, which Linux reports as an error and not as end
  // of file; both end the loop. It has to come before waitpid, since a child blocked on a full
  // terminal buffer would never exit.
  ssize_t got;
  while ((got = read(terminal, buffer, sizeof buffer)) > 0) shown.append(buffer, static_cast<size_t>(got));
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and is reported as -1.
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return shown;
}

TEST_F(VideoExportTest, ProgressOnATerminalEndsAtTheLastStep) {
  int exitCode = -1;
  std::string shown = RunOnTerminal(
      {"--steps", "30", "--size", "160x120", "--video", dir.File("progress.mp4"), DEMO_MOVIE}, exitCode);
  if (shown.find("no OpenGL device") != std::string::npos)
    GTEST_SKIP() << "no offscreen OpenGL here: " << shown;
  ASSERT_EQ(exitCode, 0) << shown;
  // Progress is written many times over, so the last occurrence is the one that has to name the
  // final step.
  size_t last = shown.rfind("video step ");
  ASSERT_NE(last, std::string::npos) << shown;
  const std::string expected = "video step 30 of 30, ";
  EXPECT_EQ(shown.compare(last, expected.size(), expected), 0) << shown.substr(last);
  EXPECT_NE(shown.find(" fps", last), std::string::npos) << shown.substr(last);
}

}  // namespace
}  // namespace kq
