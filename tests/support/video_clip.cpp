// Test clips through the ffmpeg program.
#include "support/video_clip.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace kq::testing {
namespace {

bool Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool HaveFfmpegProgram() { return Run({"ffmpeg", "-version"}); }

bool MakeClip(const std::string& path, const ClipSpec& options) {
  std::string seconds = std::to_string(options.seconds);
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
  if (!options.videoCodec.empty()) {
    args.insert(args.end(),
                {"-f", "lavfi", "-i",
                 "testsrc=size=" + std::to_string(options.width) + "x" + std::to_string(options.height) +
                     ":rate=" + std::to_string(options.framesPerSecond) + ":duration=" + seconds});
  }
  if (!options.audioCodec.empty()) {
    args.insert(args.end(),
                {"-f", "lavfi", "-i",
                 "sine=frequency=" + std::to_string(options.toneHz) + ":sample_rate=22050:duration=" + seconds});
  }
  if (!options.videoCodec.empty()) args.insert(args.end(), {"-c:v", options.videoCodec});
  if (!options.audioCodec.empty()) args.insert(args.end(), {"-c:a", options.audioCodec});
  args.push_back(path);
  return Run(args);
}

}  // namespace kq::testing
