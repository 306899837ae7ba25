// Test clips through the ffmpeg program.
#include "support/video_clip.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

// Drives ffmpeg and ffprobe as child processes with their error output discarded. MakeClip
// assembles a command from the ClipSpec, while the decoding and probing functions let the program
// write a temporary file beside the clip, read it back and delete it. They all go through Run,
// which waits for the child and reduces its outcome to true or false.
extern char** environ;

namespace kq::testing {
namespace {

// Runs `args` with the standard output going to `outputPath`.
bool Run(std::vector<std::string> args, const std::string& outputPath = "/dev/null") {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // An empty standard input keeps the child from reading the test's terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  // Unlike posix_spawn, posix_spawnp searches PATH, so a bare program name is enough.
  bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // `pid` is only meaningful after a successful start, so the order of these tests matters; the
  // wait also reaps the child.
  if (!started || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Stream buffer iterators take every byte, white space included, and the empty braces are the
  // end iterator.
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

}  // namespace

// A missing program gives false, whether the spawn itself fails or the child exits with an error.
bool HaveFfmpegProgram() { return Run({"ffmpeg", "-version"}); }

bool MakeClip(const std::string& path, const ClipSpec& options) {
  std::string seconds = std::to_string(options.seconds);
  // With no input to answer a prompt, -y is needed to overwrite an existing file.
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
  // ffmpeg applies options to the next file named, so inputs come first, then codecs, then the
  // output path. The default source is size=64x48, rate=10, duration=0.500000, which makes five
  // frames.
  if (!options.videoCodec.empty()) {
    args.insert(args.end(),
                {"-f", "lavfi", "-i",
                 "testsrc=size=" + std::to_string(options.width) + "x" + std::to_string(options.height) +
                     ":rate=" + std::to_string(options.framesPerSecond) + ":duration=" + seconds});
  }
  if (!options.audioCodec.empty()) {
    args.insert(args.end(), {"-f", "lavfi", "-i",
                             "sine=frequency=" + std::to_string(options.toneHz) +
                                 ":sample_rate=22050:duration=" + seconds});
  }
  if (!options.videoCodec.empty()) args.insert(args.end(), {"-c:v", options.videoCodec});
  if (!options.audioCodec.empty()) args.insert(args.end(), {"-c:a", options.audioCodec});
  args.push_back(path);
  return Run(args);
}

bool DecodeClipPictures(const std::string& path, std::vector<uint8_t>& rgb) {
  const std::string raw = path + ".rgb";
  bool ok = Run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-map", "0:v:0", "-fps_mode",
                 "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", raw}) &&
            ReadBytes(raw, rgb);
  // Removed after a failure as well, since ffmpeg may have left a partial file.
  std::remove(raw.c_str());
  return ok;
}

bool DecodeClipSound(const std::string& path, int rate, std::vector<int16_t>& stereo) {
  const std::string raw = path + ".pcm";
  std::vector<uint8_t> bytes;
  bool ok = Run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-map", "0:a:0", "-f", "s16le", "-ac",
                 "2", "-ar", std::to_string(rate), raw}) &&
            ReadBytes(raw, bytes);
  std::remove(raw.c_str());
  // After a failure `bytes` is empty, so `stereo` is cleared.
  stereo.resize(bytes.size() / 2);
  for (size_t i = 0; i < stereo.size(); ++i) {
    // Low byte first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives 65535, which the cast turns into
    // -1.
    stereo[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return ok;
}

std::string ProbeClipStreams(const std::string& path) {
  const std::string listing = path + ".streams";
  std::vector<uint8_t> bytes;
  // ffprobe prints its listing, so the file is passed to Run as the output path and not as an
  // argument.
  bool ok =
      Run({"ffprobe", "-v", "error", "-show_entries",
           "stream=codec_type,codec_name,width,height,pix_fmt,sample_rate", "-of", "compact=p=0:nk=0", path},
          listing) &&
      ReadBytes(listing, bytes);
  std::remove(listing.c_str());
  return ok ? std::string(bytes.begin(), bytes.end()) : std::string();
}

}  // namespace kq::testing
