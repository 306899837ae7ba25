// The --video export of the headless runner: opening the file before the run, the per-batch
// hand-off of picture and sound, and the progress line.
#include "headless/headless_video.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#if KQ_HAVE_FFMPEG
#include "ffmpeg/video_encoder.h"
#include "modules/backend_module.h"
#endif

namespace kq {
namespace {

// Feeds a video encoder with the picture and the new sound of each batch and shows the progress on
// a terminal. Open must succeed before the run; from then until Finish the encoder exists and
// Active is true, and without one AddBatch and Finish do nothing and succeed. The encoder is
// loaded from a module at run time, and a build without FFmpeg keeps the same interface but
// refuses to open a file.
constexpr int VIDEO_FRAMES_PER_SECOND = 60;  // one frame per fixed step
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(250);

}  // namespace

#if KQ_HAVE_FFMPEG
// The encoder comes from the FFmpeg module, loaded only for a video export.
struct HeadlessVideo::Encoder {
  std::unique_ptr<VideoEncoder> encoder;
};
bool HaveVideoExport() { return true; }
#else
struct HeadlessVideo::Encoder {};
bool HaveVideoExport() { return false; }
#endif

HeadlessVideo::HeadlessVideo() = default;
HeadlessVideo::~HeadlessVideo() = default;

bool HeadlessVideo::Active() const { return encoder_ != nullptr; }

bool HeadlessVideo::Open(const HeadlessOptions& options, int sampleRate, std::string& error) {
  encoder_.reset();
  if (options.videoFile.empty()) return true;
#if KQ_HAVE_FFMPEG
  VideoExportSettings settings;
  settings.path = options.videoFile;
  settings.pictureWidth = options.width;
  settings.pictureHeight = options.height;
  settings.width = options.videoWidth;
  settings.height = options.videoHeight;
  if (settings.width == 0) {
    // Coded as 4:2:0 the sides must be even: an odd --size loses its last column or row.
    settings.width = options.videoLossless ? options.width : std::max(2, options.width & ~1);
    // Clearing the low bit turns 481 into 480. A side of 1 would become 0, so it is raised to 2.
    settings.height = options.videoLossless ? options.height : std::max(2, options.height & ~1);
  }
  settings.framesPerSecond = VIDEO_FRAMES_PER_SECOND;
  settings.sampleRate = sampleRate;
  settings.lossless = options.videoLossless;
  // The cast is unchecked: the module's entry must be a function that takes nothing and returns a
  // VideoEncoder pointer.
  auto create = reinterpret_cast<VideoEncoder* (*)()>(LoadModuleEntry(FFMPEG_MODULE, FFMPEG_ENCODER_ENTRY, error));
  if (create == nullptr) {
    error = "cannot load the video export module: " + error;
    return false;
  }
  auto encoder = std::make_unique<Encoder>();
  encoder->encoder.reset(create());
  if (!encoder->encoder->Open(settings, error)) return false;
  // Stored only once the file is open, so after a failed Open the export stays inactive.
  encoder_ = std::move(encoder);
  totalSteps_ = options.steps;
  // Four bytes per RGBA pixel: 640 x 480 gives 1228800.
  pictureBytes_ = static_cast<size_t>(options.width) * static_cast<size_t>(options.height) * 4;
  terminal_ = isatty(STDERR_FILENO) == 1;
  started_ = std::chrono::steady_clock::now();
  shown_ = started_;
  return true;
#else
  (void)sampleRate;
  error = "this build has no video export (it was made without FFmpeg)";
  return false;
#endif
}

bool HeadlessVideo::AddBatch(const std::vector<uint8_t>& rgba, uint64_t steps, uint64_t step,
                             std::vector<int16_t>& samples, bool keepSamples, std::string& error) {
  if (encoder_ == nullptr) return true;
#if KQ_HAVE_FFMPEG
  VideoEncoder& encoder = *encoder_->encoder;
  // The encoder gets a bare pointer without a length, so the size has to be checked here. A batch
  // that ran no steps brings no picture, but its sound is still handed over.
  if (steps > 0 && rgba.size() != pictureBytes_) {
    error = "the frame is not of the --size";
    return false;
  }
  // One picture stands for the whole batch: with --batch 4 it is passed once with a count of 4,
  // which keeps the video in time with the sound.
  if (steps > 0 && !encoder.AddPicture(rgba.data(), static_cast<int>(steps), error)) return false;
  frames_ += steps;
  lastStep_ = step;
  const size_t taken = std::min(samplesTaken_, samples.size());
  // Samples are interleaved stereo, hence the division by 2. If 1600 values were taken before and
  // the buffer now holds 3200, the encoder gets 800 sample pairs starting at index 1600.
  if (!encoder.AddSound(samples.data() + taken, (samples.size() - taken) / 2, error)) return false;
  samplesTaken_ = samples.size();
  if (!keepSamples) {
    // Without --audio nobody needs the old samples, and dropping them keeps the buffer from
    // growing with the run. The index must go back to 0 with them.
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samplesTaken_));
    samplesTaken_ = 0;
  }
  ShowProgress(step, false);
  return true;
#else
  (void)rgba, (void)steps, (void)step, (void)samples, (void)keepSamples, (void)error;
  return true;
#endif
}

bool HeadlessVideo::Finish(std::string& error) {
  if (encoder_ == nullptr) return true;
  bool ok = true;
#if KQ_HAVE_FFMPEG
  ok = encoder_->encoder->Finish(error);
#else
  (void)error;
#endif
  ShowProgress(lastStep_, true);
  // Released even when finishing failed, so a second Finish does nothing and returns true.
  encoder_.reset();
  return ok;
}

// "step S of N, F fps" rewritten in place, at most four times a second, and ended with a new line.
void HeadlessVideo::ShowProgress(uint64_t step, bool last) {
  if (!terminal_) return;
  auto now = std::chrono::steady_clock::now();
  if (!last && now - shown_ < PROGRESS_INTERVAL) return;
  // No closing line when nothing was shown and no frame was encoded.
  if (last && !progressShown_ && frames_ == 0) return;
  shown_ = now;
  double seconds = std::chrono::duration<double>(now - started_).count();
  double fps = seconds > 0.0 ? static_cast<double>(frames_) / seconds : 0.0;
  // The spaces at the end cover what a longer previous line left behind.
  std::fprintf(stderr, "\rkqheadless: video step %llu of %llu, %.1f fps   ",
               static_cast<unsigned long long>(step), static_cast<unsigned long long>(totalSteps_), fps);
  if (last) std::fputc('\n', stderr);
  std::fflush(stderr);
  progressShown_ = true;
}

}  // namespace kq
