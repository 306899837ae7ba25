// Parsing of the kqheadless command line.
#include "headless/headless_options.h"

#include <charconv>
#include <string_view>

namespace kq {

// Turns the command line into a HeadlessOptions in one left-to-right pass, and holds the usage
// text that RunHeadless prints for --help and for usage errors. ParseHeadlessOptions matches each
// argument and fetches its value from the next one; the small Parse helpers split and check the
// compound values such as STEP=VK+ or WxH. The first fault ends the pass with a reason in `error`.
// Rules that tie options together are checked after the pass, so options may come in any order.
const char* const HEADLESS_USAGE =
    "usage: kqheadless [options] PATH\n"
    "  PATH                   the folder or archive (ZIP, LZH, 7z, tar) the player is started in\n"
    "  --steps N              run N fixed steps (default 120)\n"
    "  --batch K              K steps per batch; a frame is drawn after each batch (default 1)\n"
    "  --size WxH             client-area and back-buffer size (default 640x480)\n"
    "  --png STEP=FILE        write the frame drawn after step STEP as a PNG file; repeatable\n"
    "  --key STEP=VK+|STEP=VK-  press (+) or release (-) virtual key VK before step STEP\n"
    "  --menu STEP=ID[=PATH]  run menu command ID before step STEP; PATH answers its file dialog\n"
    "  --state FILE           write the state report (JSON) after the last step; - for stdout\n"
    "  --audio FILE           write everything mixed as a 16-bit stereo WAV file\n"
    "  --video FILE           write every step's frame (60 per second) and the mixed sound as a\n"
    "                         video file: .mp4 (H.264, AAC), .mkv (H.264, Opus) or .webm (VP9, Opus)\n"
    "  --video-size WxH       the video's picture size (default the --size)\n"
    "  --video-lossless       keep the video's pictures exact (RGB, lossless coding)\n"
    "  --memory FILE          write the resident memory (KiB) after every 60 steps: STEP KIB lines\n"
    "  --no-gl                run without a graphics device (no PNG frames)\n"
    "  --help                 show this text\n";

namespace {

// The field's type sets the range: "-5" fails for a uint64_t step count but parses for an int
// command ID.
template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text has to be used up. "12x" parses as 12 but stops at the x and is refused,
  // although `out` already holds 12 by then, so callers must not use it after a failure.
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseKey(std::string_view text, ScriptedKey& key) {
  size_t equals = text.find('=');
  // At least one code character and the sign must follow the '='. This also keeps the length
  // computed for `code` below from wrapping around.
  if (equals == std::string_view::npos || text.size() < equals + 3) return false;
  char sign = text.back();
  if (sign != '+' && sign != '-') return false;
  // For "10=37-" the '=' is at 2 and the size is 6, so two characters are taken: "37".
  std::string_view code = text.substr(equals + 1, text.size() - equals - 2);
  key.down = sign == '+';
  // Steps count from 1. QueueInput asks for ranges that begin at stepCount + 1, so an entry for
  // step 0 would match no batch.
  return ParseNumber(text.substr(0, equals), key.step) && key.step >= 1 && ParseNumber(code, key.code) &&
         key.code >= 0 && key.code <= 255;
}

bool ParseMenu(std::string_view text, ScriptedMenu& menu) {
  size_t first = text.find('=');
  if (first == std::string_view::npos) return false;
  std::string_view rest = text.substr(first + 1);
  // Only the first two '=' split the text, so the path may hold more of them: "3=40=a=b.zip" gives
  // step 3, command 40 and path "a=b.zip".
  size_t second = rest.find('=');
  std::string_view id = second == std::string_view::npos ? rest : rest.substr(0, second);
  if (second != std::string_view::npos) {
    menu.hasPath = true;
    menu.path = std::string(rest.substr(second + 1));
  }
  return ParseNumber(text.substr(0, first), menu.step) && menu.step >= 1 && ParseNumber(id, menu.commandId);
}

bool ParseFrame(std::string_view text, FrameRequest& frame) {
  size_t equals = text.find('=');
  // The file name must not be empty, but it may contain further '=' characters since only the
  // first one splits.
  if (equals == std::string_view::npos || equals + 1 >= text.size()) return false;
  frame.file = std::string(text.substr(equals + 1));
  return ParseNumber(text.substr(0, equals), frame.step) && frame.step >= 1;
}

bool ParseSize(std::string_view text, int& width, int& height) {
  size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  // Both numbers are stored before the range test, so a refused size can still change the caller's
  // fields. At the cap, a picture of four bytes per pixel takes 16384 * 16384 * 4 bytes, or 1 GiB,
  // which still fits an int.
  return ParseNumber(text.substr(0, x), width) && ParseNumber(text.substr(x + 1), height) && width > 0 &&
         height > 0 && width <= 16384 && height <= 16384;
}

}  // namespace

// Expects freshly constructed options, because an empty `directory` is how it knows that no path
// was seen yet. When a single-valued option is repeated the last one wins, while --key, --menu and
// --png add to their lists in the order given.
bool ParseHeadlessOptions(int argc, char** argv, HeadlessOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Takes the next argument whatever it looks like and moves `i` past it. That lets "--state -"
    // work, and it makes "--steps --batch" fail as a bad --steps value.
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) {
        error = "missing value for " + std::string(arg);
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string_view text;
    if (arg == "--steps") {
      if (!value(text)) return false;
      if (!ParseNumber(text, options.steps)) {
        error = "bad --steps value: " + std::string(text);
        return false;
      }
    } else if (arg == "--batch") {
      if (!value(text)) return false;
      // RunHeadless casts the batch to uint64_t, so -1 would become a huge count and swallow the
      // whole remaining run, and 0 would not advance the clock.
      if (!ParseNumber(text, options.batch) || options.batch < 1) {
        error = "bad --batch value: " + std::string(text);
        return false;
      }
    } else if (arg == "--size") {
      if (!value(text)) return false;
      if (!ParseSize(text, options.width, options.height)) {
        error = "bad --size value (want WxH): " + std::string(text);
        return false;
      }
    } else if (arg == "--key") {
      if (!value(text)) return false;
      ScriptedKey key;
      if (!ParseKey(text, key)) {
        error = "bad --key value (want STEP=VK+ or STEP=VK-): " + std::string(text);
        return false;
      }
      options.keys.push_back(key);
    } else if (arg == "--menu") {
      if (!value(text)) return false;
      ScriptedMenu menu;
      if (!ParseMenu(text, menu)) {
        error = "bad --menu value (want STEP=ID[=PATH]): " + std::string(text);
        return false;
      }
      options.menus.push_back(menu);
    } else if (arg == "--png") {
      if (!value(text)) return false;
      FrameRequest frame;
      if (!ParseFrame(text, frame)) {
        error = "bad --png value (want STEP=FILE): " + std::string(text);
        return false;
      }
      options.frames.push_back(frame);
    } else if (arg == "--state") {
      if (!value(text)) return false;
      options.stateFile = std::string(text);
    } else if (arg == "--audio") {
      if (!value(text)) return false;
      options.audioFile = std::string(text);
    } else if (arg == "--video") {
      if (!value(text)) return false;
      options.videoFile = std::string(text);
    } else if (arg == "--video-size") {
      if (!value(text)) return false;
      // ParseSize refuses 0, so a videoWidth of 0 goes on meaning that --video-size was not given.
      if (!ParseSize(text, options.videoWidth, options.videoHeight)) {
        error = "bad --video-size value (want WxH): " + std::string(text);
        return false;
      }
    } else if (arg == "--video-lossless") {
      options.videoLossless = true;
    } else if (arg == "--memory") {
      if (!value(text)) return false;
      options.memoryFile = std::string(text);
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
      // Leaves at once, so --help works without a path and hides faults in later arguments, but
      // not in earlier ones.
      return true;
    } else if (arg == "--no-gl") {
      options.noGl = true;
    } else if (arg.starts_with("-") && arg != "-") {
      error = "unknown option: " + std::string(arg);
      return false;
    } else if (options.directory.empty()) {
      options.directory = std::string(arg);
    } else {
      error = "more than one folder or archive given: " + std::string(arg);
      return false;
    }
  }
  // An empty string given as the path also ends up here.
  if (options.directory.empty()) {
    error = "no folder or archive given";
    return false;
  }
  if (options.videoFile.empty() && (options.videoWidth != 0 || options.videoLossless)) {
    error = options.videoLossless ? "--video-lossless needs --video" : "--video-size needs --video";
    return false;
  }
  // The encoder is fed with frames read back from the graphics device, which --no-gl never starts.
  if (!options.videoFile.empty() && options.noGl) {
    error = "--video needs the pictures: it cannot go with --no-gl";
    return false;
  }
  return true;
}

}  // namespace kq
