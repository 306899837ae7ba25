// Starting a program as a child process with posix_spawn.
#include "support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

// Starts a child process with its two output streams redirected to files and blocks until it ends,
// after which ReadTextFile can load those files. The child receives this process's environment
// through `environ` and inherits its standard input.
extern char** environ;

namespace kq::testing {

int RunProgram(std::vector<std::string> args, const std::string& outputPath, const std::string& errorPath) {
  std::vector<char*> argv;
  // The pointers refer into the strings of `args`, which must not change until the spawn has
  // returned.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int exitCode = -1;
  pid_t pid = 0;
  // posix_spawn does not search PATH, so the first argument has to be a path.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) exitCode = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  return exitCode;
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace kq::testing
