// kqdump: prints a file the player reads as JSON, read by the player's own reader, with the
// reader's messages. Exit status 0 read, 1 refused, 2 usage errors.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "kqdump/dump.h"

namespace {

// Parses the command line, loads the file into memory, has DumpFile describe it and prints the
// result. Usage errors, files that cannot be read and kinds without a reader end with status 2 and
// print only to standard error. A refused file still gets its JSON on standard output; its
// messages and reason follow on standard error, so the JSON can be piped on its own.
constexpr int EXIT_READ = 0;
constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_USAGE = 2;

constexpr const char* USAGE =
    "Usage: kqdump [--limit N] FILE\n"
    "\n"
    "Reads FILE with the player's own reader and prints what it holds as JSON on standard output,\n"
    "with the messages the player would show for it.\n"
    "\n"
    "Kinds, by extension in any case: KQS, KQP, KQB, KQA, KQV, KQI, PSD, X, MQO, LWO, DXF, ROK, MX,\n"
    "WAV; images BMP, JPG/JPEG, PNG, TGA, DDS (told apart by content); media MID/MIDI/RMI, ASX,\n"
    "AVI/MPG/WMV (MIDI and ASX told apart by content; videos are not read).\n"
    "\n"
    "Options:\n"
    "  --limit N   every array holds at most N entries (default: unlimited); counts stay whole\n"
    "  --help      this text\n"
    "\n"
    "Exit status: 0 the player reads the file; 1 the player refuses it or shows a message about it\n"
    "(the JSON still says what was read, under \"status\", \"messages\" and \"reason\"); 2 usage\n"
    "errors: no file, a file that cannot be read, a kind kqdump has no reader for.\n";

// Returns the exit status, so that main can report a problem and leave in one statement.
int Usage(const char* problem) {
  std::fprintf(stderr, "kqdump: %s\n\n%s", problem, USAGE);
  return EXIT_USAGE;
}

// Accepts decimal digits only, with no sign or blanks, and writes limit only on success. "0" is
// accepted and makes the limited arrays empty.
bool ParseLimit(std::string_view text, size_t& limit) {
  if (text.empty()) return false;
  size_t value = 0;
  for (char c : text) {
    // The bound is tested before the multiplication, so that value * 10 + 9 cannot wrap. With a
    // 64-bit size_t, value may be at most 1844674407370955160 before another digit is taken.
    if (c < '0' || c > '9' || value > (SIZE_MAX - 9) / 10) return false;
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  limit = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  kq::dump::DumpOptions options;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(USAGE, stdout);
      return EXIT_READ;
    }
    if (arg == "--limit" || arg.starts_with("--limit=")) {
      std::string_view value;
      if (arg == "--limit") {
        if (i + 1 >= argc) return Usage("--limit needs a number");
        // Steps past the number, so the loop does not take it for the file name.
        value = argv[++i];
      } else {
        // 8 is the length of "--limit=". Nothing after the sign gives an empty text, which
        // ParseLimit rejects.
        value = arg.substr(8);
      }
      if (!ParseLimit(value, options.limit)) return Usage("--limit needs a number");
      continue;
    }
    // A lone "-" is not an option and is taken as a file name.
    if (arg.size() > 1 && arg[0] == '-') return Usage(("unknown option " + std::string(arg)).c_str());
    if (!path.empty()) return Usage("one file at a time");
    path = arg;
  }
  if (path.empty()) return Usage("no file given");

  std::error_code error;
  std::filesystem::path file(path);
  // With the error code passed in, a missing file or a folder gives false rather than an
  // exception.
  if (!std::filesystem::is_regular_file(file, error)) {
    std::fprintf(stderr, "kqdump: %s: cannot be read\n", path.c_str());
    return EXIT_USAGE;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A failed open sets the stream's fail bit without its end-of-file bit, and is caught here
  // rather than passed on as an empty file.
  if (!in && !in.eof()) {
    std::fprintf(stderr, "kqdump: %s: cannot be read\n", path.c_str());
    return EXIT_USAGE;
  }
  // For a bare file name the parent path would be empty, which means no lookup of a playlist's
  // reference; the absolute path gives the current folder instead.
  std::filesystem::path folder = std::filesystem::absolute(file, error).parent_path();
  if (!error) options.directory = folder.string();

  std::string name = file.filename().string();
  kq::dump::DumpResult result = kq::dump::DumpFile(bytes, name, options);
  if (result.status == kq::dump::DumpStatus::UnknownKind) {
    std::fprintf(stderr, "kqdump: %s: %s\n", path.c_str(), result.error.c_str());
    return EXIT_USAGE;
  }
  std::string text = kq::dump::FormatJson(result.json);
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (result.status == kq::dump::DumpStatus::Refused) {
    std::fprintf(stderr, "kqdump: %s: refused\n", path.c_str());
    for (const auto& message : result.json["messages"]) {
      std::fprintf(stderr, "%s\n", message.get<std::string>().c_str());
    }
    // "reason" is present only when the dump gave one. Indexing a missing key would insert a null,
    // and reading that as a string throws.
    if (result.json.contains("reason")) std::fprintf(stderr, "%s\n", result.json["reason"].get<std::string>().c_str());
    return EXIT_REFUSED;
  }
  return EXIT_READ;
}
