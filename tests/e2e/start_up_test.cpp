// Start-up from the outside: kqheadless starts without the media libraries (they are in modules
// beside it), and says when its first frame was presented when asked to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_headless.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace kq {
namespace {

using testing::ReadTextFile;
using testing::RunHeadless;
using testing::RunProgram;
using testing::TempDir;

// The shared libraries a file asks for at load time (its NEEDED entries), or none when readelf is
// missing (`ok` false).
std::vector<std::string> NeededLibraries(const std::string& file, bool& ok) {
  // The output goes through files in a folder of its own, which has to outlive the read below.
  TempDir dir;
  int status = RunProgram({"/usr/bin/readelf", "-d", file}, dir.File("out"), dir.File("err"));
  // A failure of readelf on the file itself also clears this flag, not just a missing program.
  ok = status == 0;
  std::vector<std::string> needed;
  std::string text = ReadTextFile(dir.File("out"));
  const std::string marker = "Shared library: [";
  // Each pass moves past the marker, takes the name up to the closing bracket and searches on from
  // there. "Shared library: [libm.so.6]" yields "libm.so.6".
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
    at += marker.size();
    needed.push_back(text.substr(at, text.find(']', at) - at));
  }
  return needed;
}

// Matches at the start of the name only, so "libavcodec" finds the library whatever version
// follows ".so". An empty list needs nothing and gives false.
bool NeedsAny(const std::vector<std::string>& needed, const std::vector<std::string>& prefixes) {
  for (const std::string& library : needed) {
    for (const std::string& prefix : prefixes) {
      if (library.rfind(prefix, 0) == 0) return true;
    }
  }
  return false;
}

// The result has no trailing slash, so callers add one before the module's name.
std::string ProgramFolder() {
  std::string path = KQ_HEADLESS_PATH;
  return path.substr(0, path.find_last_of('/'));
}

TEST(StartUp, TheMediaLibrariesAreInTheModulesBesideTheProgramNotInIt) {
  bool ok = false;
  std::vector<std::string> program = NeededLibraries(KQ_HEADLESS_PATH, ok);
  if (!ok) GTEST_SKIP() << "no readelf";
  // An empty list would let the two EXPECT_FALSE checks below pass without having looked at
  // anything.
  ASSERT_FALSE(program.empty());
  const std::vector<std::string> fluidsynth = {"libfluidsynth"};
  const std::vector<std::string> ffmpeg = {"libavcodec", "libavformat", "libswscale", "libswresample"};
  EXPECT_FALSE(NeedsAny(program, fluidsynth));
  EXPECT_FALSE(NeedsAny(program, ffmpeg));
  // If readelf fails on a module the list is empty and this check fails, so `ok` need not be
  // tested again.
  EXPECT_TRUE(NeedsAny(NeededLibraries(ProgramFolder() + "/kq_fluidsynth.so", ok), fluidsynth));
  EXPECT_TRUE(NeedsAny(NeededLibraries(ProgramFolder() + "/kq_ffmpeg.so", ok), ffmpeg));
}

TEST(StartUp, TheFirstFrameIsReportedOnceWhenAskedFor) {
  TempDir dir;
  dir.MakeDir("Data");
  struct Case {
    const char* verbose;  // null: not set
    size_t lines;
  };
  // "0" has to behave like an unset variable, and five steps have to give one line, not one for
  // each frame.
  const Case cases[] = {{nullptr, 0}, {"0", 0}, {"1", 1}};
  const std::string line = "kq: first frame presented at monotonic ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verbose != nullptr ? c.verbose : "unset");
    // The child inherits this process's environment. Unsetting the variable in the null case keeps
    // a value from the developer's shell out of the run.
    if (c.verbose != nullptr) {
      setenv("KQ_VERBOSE", c.verbose, 1);
    } else {
      unsetenv("KQ_VERBOSE");
    }
    auto result = RunHeadless({"--no-gl", "--steps", "5", dir.Path()}, false);
    // Cleared before the ASSERT below can leave the test, so the setting cannot reach later tests
    // in this process.
    unsetenv("KQ_VERBOSE");
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    size_t count = 0;
    for (size_t at = result.standardError.find(line); at != std::string::npos;
         at = result.standardError.find(line, at + 1))
      ++count;
    EXPECT_EQ(count, c.lines) << result.standardError;
  }
}

}  // namespace
}  // namespace kq
