// Starting kqheadless as a child process.
#include "support/run_headless.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

extern char** environ;

namespace kq::testing {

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
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  HeadlessResult result;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = static_cast<int8_t>(WEXITSTATUS(status));
  }
  posix_spawn_file_actions_destroy(&actions);

  std::ifstream errors(errorPath);
  std::stringstream text;
  text << errors.rdbuf();
  result.standardError = text.str();
  std::ifstream report(reportPath);
  if (report) result.report = nlohmann::json::parse(report, nullptr, false);
  return result;
}

}  // namespace kq::testing
