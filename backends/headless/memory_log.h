// The player's resident memory over a run, one line per virtual second, for soak runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kq {

// The resident set of this process in KiB; 0 when the system does not say.
uint64_t ResidentKibibytes();

// Writes "STEP RESIDENT_KIB" lines: one for every virtual second (60 steps) the run passes.
class MemoryLog {
 public:
  MemoryLog() = default;
  MemoryLog(const MemoryLog&) = delete;
  MemoryLog& operator=(const MemoryLog&) = delete;
  ~MemoryLog();

  // An empty path keeps no log. False, with the reason in `error`, when the file cannot be made.
  bool Open(const std::string& path, std::string& error);
  // Called after every batch with the steps run so far.
  void Sample(uint64_t step);
  // False when a line could not be written.
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  uint64_t nextStep_ = 60;
  bool ok_ = true;
};

}  // namespace kq
