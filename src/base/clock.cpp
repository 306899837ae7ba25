// Real timer: monotonic time truncated to whole milliseconds.
#include "base/clock.h"

#include <chrono>
#include <thread>

namespace kq {

uint64_t RealClock::NowMicroseconds() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return static_cast<uint64_t>(ms) * 1000u;
}

void RealClock::SleepMilliseconds(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace kq
