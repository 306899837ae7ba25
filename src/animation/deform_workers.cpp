// The deformation's worker threads: started on first use, woken per call through a generation
// count, and stopped when the program ends.
#include "animation/deform_workers.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace kq {
namespace {

constexpr int MAX_CLAIMED_PARTS = 16;
constexpr size_t MIN_ITEMS_PER_PART = 4096;  // below this the hand-over costs more than it saves

// Parts are claimed one at a time by whoever is free, the caller included, so a worker the system
// has not scheduled yet delays nothing: the caller takes its parts. `claims_` holds the call's
// generation in its high half, the call's part count and the mask of claimed parts in its low
// half, so a worker that wakes late cannot claim a part of a call it did not read the task of.
class DeformWorkers {
 public:
  explicit DeformWorkers(int workers) {
    for (int w = 0; w < std::min(workers, MAX_DEFORM_PARTS - 1); ++w) {
      try {
        threads_[w] = std::thread([this, w] { Loop(w + 1); });
      } catch (const std::system_error&) {
        break;  // fewer workers: the caller claims more parts
      }
      ++started_;
    }
  }
  ~DeformWorkers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (int w = 0; w < started_; ++w) threads_[w].join();
  }

  // One caller at a time (the frame's deformation). Workers spin briefly between the phases of one
  // deformation and sleep between frames.
  void Run(int parts, void (*task)(void*, int), void* context) {
    uint64_t generation = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      task_.store(task, std::memory_order_relaxed);
      context_.store(context, std::memory_order_relaxed);
      finished_.store(0, std::memory_order_relaxed);
      generation = (claims_.load(std::memory_order_relaxed) >> 32) + 1;
      claims_.store(generation << 32 | static_cast<uint64_t>(parts) << 16, std::memory_order_release);
    }
    wake_.notify_all();
    RunClaimed(generation, 0);
    for (int spin = 0; spin < SPINS && finished_.load(std::memory_order_acquire) != parts; ++spin) Pause();
    if (finished_.load(std::memory_order_acquire) == parts) return;
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_.load(std::memory_order_acquire) == parts; });
  }

 private:
  static constexpr int SPINS = 4000;  // about a tenth of a millisecond, longer than a phase hand-over

  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }

  // Claims and runs parts of `generation` until none is left, starting with part `own` so that a
  // thread keeps the same ranges (and their cache lines) from phase to phase and call to call.
  void RunClaimed(uint64_t generation, int own) {
    for (;;) {
      uint64_t word = claims_.load(std::memory_order_acquire);
      if ((word >> 32) != generation) return;
      const auto parts = static_cast<int>((word >> 16) & 0xFFFFu);
      const auto claimed = static_cast<uint32_t>(word & 0xFFFFu);
      const uint32_t all = (1u << parts) - 1;
      if ((claimed & all) == all) return;
      int part = own;
      if (part >= parts || (claimed >> part & 1u) != 0) part = __builtin_ctz(~claimed & all);
      void (*task)(void*, int) = task_.load(std::memory_order_relaxed);
      void* context = context_.load(std::memory_order_relaxed);
      if (!claims_.compare_exchange_weak(word, word | (uint64_t{1} << part), std::memory_order_acq_rel)) continue;
      task(context, part);
      if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == parts) {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.notify_one();
      }
    }
  }

  void Loop(int own) {
    uint64_t seen = 0;
    for (;;) {
      for (int spin = 0; spin < SPINS && (claims_.load(std::memory_order_acquire) >> 32) == seen; ++spin) Pause();
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || (claims_.load(std::memory_order_relaxed) >> 32) != seen; });
        if (stop_) return;
        seen = claims_.load(std::memory_order_relaxed) >> 32;
      }
      RunClaimed(seen, own);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::thread threads_[MAX_DEFORM_PARTS - 1];
  int started_ = 0;
  bool stop_ = false;
  std::atomic<uint64_t> claims_{0};
  std::atomic<int> finished_{0};
  std::atomic<void (*)(void*, int)> task_{nullptr};
  std::atomic<void*> context_{nullptr};
};

int HardwareParts() {
  static const int parts = DeformPartsFor(std::thread::hardware_concurrency());
  return parts;
}

}  // namespace

int DeformPartsFor(unsigned hardwareThreads) {
  if (hardwareThreads >= 8) return std::min(MAX_DEFORM_PARTS, static_cast<int>(hardwareThreads / 2));
  return hardwareThreads >= 4 ? 2 : 1;
}

int DeformPartCount(size_t items) {
  const size_t byWork = std::max<size_t>(items / MIN_ITEMS_PER_PART, 1);
  return static_cast<int>(std::min<size_t>(byWork, static_cast<size_t>(HardwareParts())));
}

void RunDeformParts(int parts, void (*task)(void* context, int part), void* context) {
  if (parts <= 1) {
    task(context, 0);
    return;
  }
  if (parts > MAX_CLAIMED_PARTS) {  // more than a call's claim mask holds: all on the caller
    for (int part = 0; part < parts; ++part) task(context, part);
    return;
  }
  static DeformWorkers workers(HardwareParts() - 1);
  workers.Run(parts, task, context);
}

}  // namespace kq
