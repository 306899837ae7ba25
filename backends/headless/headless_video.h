// The headless runner's video export: the frame drawn after each batch, once for every step the
// batch ran, and the sound mixed meanwhile go to the encoder; progress on stderr on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "headless/headless_options.h"

namespace kq {

class HeadlessVideo {
 public:
  HeadlessVideo();
  ~HeadlessVideo();
  HeadlessVideo(const HeadlessVideo&) = delete;
  HeadlessVideo& operator=(const HeadlessVideo&) = delete;

  // Opens the --video file before the run, for pictures of the --size and sound at `sampleRate`;
  // false with the reason. Nothing to do (true) without --video.
  bool Open(const HeadlessOptions& options, int sampleRate, std::string& error);
  bool Active() const;

  // After a batch that ran `steps` steps and ended on step `step`: the picture (RGBA of the --size)
  // for each of them, then the sound from `samples` not handed over yet. `samples` is emptied
  // afterwards unless the caller keeps it (for --audio).
  bool AddBatch(const std::vector<uint8_t>& rgba, uint64_t steps, uint64_t step,
                std::vector<int16_t>& samples, bool keepSamples, std::string& error);
  // Ends the file; false with the reason.
  bool Finish(std::string& error);

  struct Encoder;

 private:
  void ShowProgress(uint64_t step, bool last);

  std::unique_ptr<Encoder> encoder_;
  uint64_t totalSteps_ = 0;
  uint64_t frames_ = 0;
  uint64_t lastStep_ = 0;
  size_t samplesTaken_ = 0;
  size_t pictureBytes_ = 0;
  bool terminal_ = false;
  bool progressShown_ = false;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point shown_;
};

// Whether this build can write video files.
bool HaveVideoExport();

}  // namespace kq
