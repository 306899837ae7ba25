// Video export speed on the demo movie at 640 x 480: whole kqheadless runs with and without --video
// (frames per second of wall time, start-up included), and the encoder alone on the demo's frames.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "ffmpeg/ffmpeg_video_encoder.h"
#include "headless/headless_runner.h"
#include "support/temp_dir.h"

namespace kq {
namespace {

// Measures video writing in two ways: BM_RunDemoMovie builds a command line and has RunHeadless
// play the movie, while BM_EncodeDemoFrames hands ready pixels straight to FfmpegVideoEncoder.
// DemoFrames supplies those pixels by having a headless run save PNG files and reading them back
// before the timed loop starts. Both benchmarks use their argument as an index into FILES and
// count STEPS items per iteration, so their rates can be compared.
const std::string DEMO_MOVIE = std::string(KQ_DEMO_DIR) + "/movie";
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int STEPS = 240;
constexpr int SAMPLES_PER_STEP = 735;

// Takes the list by value, since it puts the program name in front and hands out writable pointers
// into the strings. They stay valid because args is not changed after the loop, and the count
// passed leaves out the closing null.
int Run(std::vector<std::string> args) {
  args.insert(args.begin(), "kqheadless");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return RunHeadless(static_cast<int>(args.size()), argv.data());
}

const char* const FILES[] = {"demo.mp4", "demo.webm", "demo.mkv", "lossless.mp4"};

// One run of the demo movie, writing a video file (range(0) picks it; -1: none).
void BM_RunDemoMovie(benchmark::State& state) {
  testing::TempDir dir;
  const int file = static_cast<int>(state.range(0));
  std::vector<std::string> args = {"--steps", std::to_string(STEPS), "--size", "640x480"};
  if (file >= 0) {
    args.insert(args.end(), {"--video", dir.File(FILES[file])});
    // The file name itself chooses the mode, so renaming an entry of FILES can change what is
    // measured.
    if (std::string(FILES[file]).starts_with("lossless")) args.push_back("--video-lossless");
    state.SetLabel(FILES[file]);
  } else {
    state.SetLabel("no video");
  }
  args.push_back(DEMO_MOVIE);
  for (auto _ : state) {
    if (Run(args) != 0) state.SkipWithError("the run failed");
  }
  state.SetItemsProcessed(state.iterations() * STEPS);
}
BENCHMARK(BM_RunDemoMovie)->DenseRange(-1, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The format has to be set before PNG_IMAGE_SIZE, which works out the buffer from it: 640 x 480 x
// 4 = 1228800 bytes. A picture of another size is refused, because the encoder is told WIDTH x
// HEIGHT and gets only a bare pointer.
bool ReadPngRgba(const std::string& path, std::vector<uint8_t>& rgba) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  rgba.resize(PNG_IMAGE_SIZE(image));
  bool ok = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
  if (!ok) png_image_free(&image);
  return ok && image.width == WIDTH && image.height == HEIGHT;
}

// The demo's frames, drawn once by a headless run.
const std::vector<std::vector<uint8_t>>& DemoFrames() {
  // A failed run leaves this list empty for the rest of the process, so later calls do not try
  // again.
  static std::vector<std::vector<uint8_t>> frames = [] {
    constexpr int FRAMES = 60;
    testing::TempDir dir;
    std::vector<std::string> args = {"--steps", std::to_string(FRAMES * 2)};
    for (int i = 1; i <= FRAMES; ++i) {
      args.insert(args.end(), {"--png", std::to_string(i * 2) + "=" + dir.File(std::to_string(i) + ".png")});
    }
    args.push_back(DEMO_MOVIE);
    std::vector<std::vector<uint8_t>> read;
    if (Run(args) != 0) return read;
    for (int i = 1; i <= FRAMES; ++i) {
      std::vector<uint8_t> rgba;
      if (ReadPngRgba(dir.File(std::to_string(i) + ".png"), rgba)) read.push_back(std::move(rgba));
    }
    return read;
  }();
  return frames;
}

// The encoder alone: the demo's frames one after another with a step's sound each, STEPS frames.
void BM_EncodeDemoFrames(benchmark::State& state) {
  const auto& frames = DemoFrames();
  if (frames.empty()) {
    state.SkipWithError("no demo frames (no offscreen OpenGL?)");
    return;
  }
  const std::string file = FILES[state.range(0)];
  state.SetLabel(file);
  testing::TempDir dir;
  std::vector<int16_t> sound(2 * SAMPLES_PER_STEP, 1000);
  for (auto _ : state) {
    VideoExportSettings settings;
    settings.path = dir.File(file);
    settings.pictureWidth = settings.width = WIDTH;
    settings.pictureHeight = settings.height = HEIGHT;
    settings.lossless = file.starts_with("lossless");
    FfmpegVideoEncoder encoder;
    std::string error;
    bool ok = encoder.Open(settings, error);
    // With all 60 frames read, the 240 steps go through them four times; the first failure ends
    // the loop with its message in error.
    for (int i = 0; ok && i < STEPS; ++i) {
      ok = encoder.AddPicture(frames[static_cast<size_t>(i) % frames.size()].data(), 1, error) &&
           encoder.AddSound(sound.data(), SAMPLES_PER_STEP, error);
    }
    if (!ok || !encoder.Finish(error)) state.SkipWithError(error.c_str());
  }
  state.SetItemsProcessed(state.iterations() * STEPS);
}
BENCHMARK(BM_EncodeDemoFrames)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace kq
