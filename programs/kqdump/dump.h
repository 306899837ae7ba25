// kqdump's library: one file's bytes read by the player's own reader and described as JSON, with
// the reader's messages and whether the player would refuse the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kq::dump {

enum class DumpStatus : uint8_t {
  Read,         // the player reads the file
  Refused,      // the player refuses it, or shows a message about it
  UnknownKind,  // no reader for this name or content: nothing was dumped
};

struct DumpOptions {
  // Every array in the JSON holds at most this many entries (the counts beside them stay whole).
  size_t limit = std::numeric_limits<size_t>::max();
  // Native folder the file is in; a playlist's reference is looked up there. Empty: not looked up.
  std::string directory;
};

struct DumpResult {
  DumpStatus status = DumpStatus::UnknownKind;
  nlohmann::ordered_json json;  // null for UnknownKind
  std::string error;            // UnknownKind: why nothing was dumped
};

// The kind kqdump reads a file of this name as, from its extension in any case ("kqp", "x",
// "image", "media", ...); empty when none. "image" and "media" files are told apart by content.
std::string KindForName(std::string_view fileName);

// Reads `bytes` as the file `fileName` (its base name in UTF-8, as the messages show it).
DumpResult DumpFile(std::span<const uint8_t> bytes, std::string_view fileName, const DumpOptions& options);

// The JSON as text: objects indented, arrays of plain values and short arrays and objects on one
// line, so that a model's positions read one vertex a line. Invalid UTF-8 is replaced.
std::string FormatJson(const nlohmann::ordered_json& value);

}  // namespace kq::dump
