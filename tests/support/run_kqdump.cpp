// Starting kqdump as a child process, its output in files of a scratch folder.
#include "support/run_kqdump.h"

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace kq::testing {

// Runs the program at KQ_DUMP_PATH with both output streams going to scratch files, and loads them
// into the result before the folder is removed.
KqdumpResult RunKqdump(const std::vector<std::string>& arguments) {
  TempDir scratch;
  std::string outputPath = scratch.File("stdout.txt");
  std::string errorPath = scratch.File("stderr.txt");
  std::vector<std::string> args = {KQ_DUMP_PATH};
  args.insert(args.end(), arguments.begin(), arguments.end());

  KqdumpResult result;
  int exitCode = RunProgram(std::move(args), outputPath, errorPath);
  if (exitCode >= 0) result.exitCode = exitCode;
  result.standardOutput = ReadTextFile(outputPath);
  result.standardError = ReadTextFile(errorPath);
  result.json = nlohmann::json::parse(result.standardOutput, nullptr, false);
  // Text that fails to parse comes back as a discarded value, not an exception; it is changed to
  // null here so that callers have one state to test.
  if (result.json.is_discarded()) result.json = nullptr;
  return result;
}

}  // namespace kq::testing
