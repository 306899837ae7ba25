// Starting kqdump as a child process, its output in files of a scratch folder.
#include "support/run_kqdump.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

extern char** environ;

namespace kq::testing {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

KqdumpResult RunKqdump(const std::vector<std::string>& arguments) {
  TempDir scratch;
  std::string outputPath = scratch.File("stdout.txt");
  std::string errorPath = scratch.File("stderr.txt");
  std::vector<std::string> args = {KQ_DUMP_PATH};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  KqdumpResult result;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.standardOutput = ReadText(outputPath);
  result.standardError = ReadText(errorPath);
  result.json = nlohmann::json::parse(result.standardOutput, nullptr, false);
  if (result.json.is_discarded()) result.json = nullptr;
  return result;
}

}  // namespace kq::testing
