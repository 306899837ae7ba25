// The millisecond timer the frame clock reads, behind an interface so that tests and the headless
// runner can drive time themselves. Times are in microseconds so that virtual time can advance by
// exactly 16.666 ms per step.
#pragma once

#include <cstdint>

namespace kq {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t NowMicroseconds() = 0;
  virtual void SleepMilliseconds(uint32_t ms) = 0;
};

// Wall time from the system's monotonic clock, read at millisecond resolution like the original
// timer.
class RealClock final : public Clock {
 public:
  uint64_t NowMicroseconds() override;
  void SleepMilliseconds(uint32_t ms) override;
};

// Time that moves only when told to. Sleeping does not advance it, so a headless run produces
// exactly the steps its driver asks for.
class VirtualClock final : public Clock {
 public:
  uint64_t NowMicroseconds() override { return now_; }
  void SleepMilliseconds(uint32_t) override { ++sleepCount_; }
  void Advance(uint64_t microseconds) { now_ += microseconds; }
  void Set(uint64_t microseconds) { now_ = microseconds; }
  int SleepCount() const { return sleepCount_; }

 private:
  uint64_t now_ = 0;
  int sleepCount_ = 0;
};

}  // namespace kq
