// Starting kqheadless as a child process.
#include "support/run_headless.h"

#include <cstdint>
#include <fstream>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace kq::testing {

// Runs the program at KQ_HEADLESS_PATH through RunProgram, discarding its standard output and
// keeping its errors and state report in a scratch folder. That folder vanishes on return, so both
// are loaded into the result first.
HeadlessResult RunHeadless(const std::vector<std::string>& arguments, bool withReport) {
  TempDir scratch;
  std::string reportPath = scratch.File("report.json");
  std::string errorPath = scratch.File("stderr.txt");
  std::vector<std::string> args = {KQ_HEADLESS_PATH};
  if (withReport) {
    args.push_back("--state");
    args.push_back(reportPath);
  }
  args.insert(args.end(), arguments.begin(), arguments.end());

  HeadlessResult result;
  int exitCode = RunProgram(std::move(args), "/dev/null", errorPath);
  // The player's exit codes are signed (start-up failure is -1).
  if (exitCode >= 0) result.exitCode = static_cast<int8_t>(exitCode);
  result.standardError = ReadTextFile(errorPath);
  std::ifstream report(reportPath);
  // Parsing without exceptions turns malformed text into a discarded value, which differs from the
  // null left by an absent report.
  if (report) result.report = nlohmann::json::parse(report, nullptr, false);
  return result;
}

}  // namespace kq::testing
