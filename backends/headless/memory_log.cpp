// The resident memory log of kqheadless.
#include "headless/memory_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kq {

// Logs the process's resident memory against the step count, at most one line per 60-step
// interval. Sizes come from the second field of /proc/self/statm, counted in pages: 2560 pages of
// 4096 bytes give 10240 KiB, and a failed read gives 0. A write error is remembered and returned
// by Close.
uint64_t ResidentKibibytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long long pages = 0;
  unsigned long long resident = 0;
  int read = std::fscanf(statm, "%llu %llu", &pages, &resident);
  std::fclose(statm);
  if (read != 2) return 0;
  long pageSize = sysconf(_SC_PAGESIZE);
  return pageSize > 0 ? resident * static_cast<uint64_t>(pageSize) / 1024 : 0;
}

MemoryLog::~MemoryLog() { Close(); }

bool MemoryLog::Open(const std::string& path, std::string& error) {
  if (path.empty()) return true;
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

void MemoryLog::Sample(uint64_t step) {
  if (file_ == nullptr || step < nextStep_) return;
  // A batch may pass several virtual seconds: one line for the step reached.
  if (std::fprintf(file_, "%llu %llu\n", static_cast<unsigned long long>(step),
                   static_cast<unsigned long long>(ResidentKibibytes())) < 0) {
    ok_ = false;
  }
  // The next multiple of 60 after this step: 150 leads to 180, and 60 to 120.
  nextStep_ = (step / 60 + 1) * 60;
}

bool MemoryLog::Close() {
  if (file_ == nullptr) return ok_;
  // Buffered lines may be written only now, so a full disk can first show up here.
  if (std::fclose(file_) != 0) ok_ = false;
  file_ = nullptr;
  return ok_;
}

}  // namespace kq
