// The kind of a file by its name and content, and the dump of the format the kind names.
#include "kqdump/dump.h"

#include <utility>

#include "base/cp932.h"
#include "formats/asx_playlist.h"
#include "formats/midi_file.h"
#include "kqdump/dump_parts.h"

namespace kq::dump {
namespace {

// Finds a file's kind from its extension, runs the dump for that kind and wraps the outcome in one
// JSON object. KindForName looks the lower-cased extension up in KINDS; DumpFile then narrows
// "media" by content and "image" by extension before it calls one format dump, which fills a
// DumpOutput. The common keys are written first and the format's fields after them, so a field
// with the same key as a common one would replace its value.
std::string LowerExtension(std::string_view name) {
  // The last dot counts: "a.b.KQP" gives "kqp". A name that ends in a dot gives an empty
  // extension, which matches no entry, just like a name with no dot.
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

struct KindEntry {
  const char* extension;
  const char* kind;
};

// Images go through the texture loader and media files through the media window: both tell the
// files apart by content, so their extensions only say which of the two opens them.
constexpr KindEntry KINDS[] = {
    {"kqs", "kqs"},    {"kqp", "kqp"},    {"kqb", "kqb"},    {"kqa", "kqa"},    {"kqv", "kqv"},
    {"x", "x"},        {"mqo", "mqo"},    {"lwo", "lwo"},    {"dxf", "dxf"},    {"rok", "rok"},
    {"mx", "mx"},      {"wav", "wav"},    {"kqi", "image"},  {"psd", "image"},  {"bmp", "image"},
    {"jpg", "image"},  {"jpeg", "image"}, {"png", "image"},  {"tga", "image"},  {"dds", "image"},
    {"mid", "media"},  {"midi", "media"}, {"rmi", "media"},  {"asx", "media"},  {"avi", "media"},
    {"mpg", "media"},  {"mpeg", "media"}, {"wmv", "media"},
};

}  // namespace

std::string KindForName(std::string_view fileName) {
  std::string extension = LowerExtension(fileName);
  for (const KindEntry& entry : KINDS) {
    if (extension == entry.extension) return entry.kind;
  }
  return {};
}

DumpResult DumpFile(std::span<const uint8_t> bytes, std::string_view fileName, const DumpOptions& options) {
  DumpResult result;
  std::string kind = KindForName(fileName);
  if (kind.empty()) {
    result.error = "no reader for this kind of file";
    return result;
  }
  if (kind == "media") {
    // MIDI is tried before ASX, so bytes that passed both tests would be dumped as MIDI.
    if (LooksLikeMidi(bytes)) {
      kind = "midi";
    } else if (LooksLikeAsx(bytes)) {
      kind = "asx";
    } else {
      // The status is still the default UnknownKind on this return, and the JSON is still null.
      result.error = "neither MIDI nor a playlist: the player hands it to the video decoder, which kqdump does not run";
      return result;
    }
  }
  if (kind == "image") {
    std::string extension = LowerExtension(fileName);
    // Only the reported kind changes here: "a.PSD" is shown as "psd" and "a.bmp" as "image", and
    // both still reach DumpImage.
    if (extension == "kqi" || extension == "psd") kind = extension;
  }

  DumpName name{std::string(fileName), Utf8ToCp932(fileName)};
  DumpOutput out;
  if (kind == "kqs") {
    DumpKqs(bytes, name, options, out);
  } else if (kind == "kqp") {
    DumpKqp(bytes, name, options, out);
  } else if (kind == "x") {
    DumpX(bytes, name, options, out);
  } else if (kind == "mqo" || kind == "lwo" || kind == "dxf" || kind == "rok" || kind == "mx") {
    DumpImport(kind, bytes, name, options, out);
  } else if (kind == "kqb") {
    DumpKqb(bytes, name, options, out);
  } else if (kind == "kqa") {
    DumpKqa(bytes, name, options, out);
  } else if (kind == "kqv") {
    DumpKqv(bytes, name, options, out);
  } else if (kind == "wav") {
    DumpWav(bytes, options, out);
  } else if (kind == "midi") {
    DumpMidi(bytes, options, out);
  } else if (kind == "asx") {
    DumpAsx(bytes, options, out);
  } else {
    // Takes "image", "kqi" and "psd". A kind added to KINDS without a branch above would also end
    // up here.
    DumpImage(bytes, name, options, out);
  }

  // A single message is enough for a refusal, even when the dump filled in all its fields.
  bool refused = out.refused || !out.messages.empty();
  Json& json = result.json;
  json["file"] = name.utf8;
  json["kind"] = kind;
  json["bytes"] = bytes.size();
  json["status"] = refused ? "refused" : "read";
  Json messages = Json::array();
  for (const Message& message : out.messages) messages.push_back(message.text);
  json["messages"] = std::move(messages);
  if (refused && !out.reason.empty()) json["reason"] = out.reason;
  // The limit is shown only when one was set, so a reader of the JSON can tell that arrays may be
  // cut.
  if (options.limit != std::numeric_limits<size_t>::max()) json["limit"] = options.limit;
  // The values are moved, so out.fields must not be read after this loop.
  for (auto& [key, value] : out.fields.items()) json[key] = std::move(value);
  result.status = refused ? DumpStatus::Refused : DumpStatus::Read;
  return result;
}

}  // namespace kq::dump
