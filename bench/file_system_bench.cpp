// Content file system: resolving names in a folder of 1000 files once its listing is cached.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "base/native_file_system.h"
#include "support/temp_dir.h"

namespace {

constexpr int FILE_COUNT = 1000;

struct Folder {
  Folder() {
    char name[32];
    for (int i = 0; i < FILE_COUNT; ++i) {
      std::snprintf(name, sizeof name, "Data/model%04d.kqp", i);
      tmp.Write(name, "x");
    }
    // Date the folder a minute back, so a miss trusts the cached listing instead of reading a folder
    // that has only just changed.
    timespec past[2];
    clock_gettime(CLOCK_REALTIME, &past[0]);
    past[0].tv_sec -= 60;
    past[1] = past[0];
    utimensat(AT_FDCWD, tmp.File("Data").c_str(), past, 0);
  }
  kq::testing::TempDir tmp;
};

const Folder& SharedFolder() {
  static Folder folder;
  return folder;
}

void BM_ResolveCaseFolded(benchmark::State& state) {
  kq::NativeFileSystem files(SharedFolder().tmp.File("Data"));
  files.Resolve("MODEL0500.KQP");  // fills the cache
  for (auto _ : state) benchmark::DoNotOptimize(files.Resolve("MODEL0500.KQP"));
}
BENCHMARK(BM_ResolveCaseFolded);

void BM_FileExistsCp932Name(benchmark::State& state) {
  kq::NativeFileSystem files(SharedFolder().tmp.File("Data"));
  // "ＭＯＤＥＬ" is not in the folder: every call converts the name and misses.
  const std::string name = "\x82\x6C\x82\x6E\x82\x63\x82\x64\x82\x6B.kqp";
  files.FileExists(name);
  for (auto _ : state) benchmark::DoNotOptimize(files.FileExists(name));
}
BENCHMARK(BM_FileExistsCp932Name);

}  // namespace
