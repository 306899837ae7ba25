// What the format dumps share: the output each fills, JSON helpers for the records' fixed fields
// (floats at their own precision, cp932 texts in UTF-8, arrays cut at the limit), and the dump of
// each format family.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/math_types.h"
#include "base/message.h"
#include "kqdump/dump.h"

namespace kq::dump {

using Json = nlohmann::ordered_json;

// What a format dump gives: its fields, the reader's messages, and whether the player refuses the
// file (with kqdump's own words for why when the reader says nothing).
struct DumpOutput {
  Json fields = Json::object();
  Messages messages;
  bool refused = false;
  std::string reason;
};

// Names the dumps get: the base name in UTF-8 and in cp932 (for the readers that take cp932).
struct DumpName {
  std::string utf8;
  std::string cp932;
};

// The float as a JSON number printed with the float's shortest digits (0.1f prints 0.1).
Json Number(float value);
Json Vector(const Vec3& v);
Json Rotation(const Quaternion& q);
Json Floats(const float* values, size_t count);
Json Ints(const int32_t* values, size_t count);
// A NUL-terminated cp932 field (or cp932 bytes) as UTF-8.
Json Text(std::string_view cp932);
template <size_t N>
Json Field(const char (&field)[N]) {
  size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return Text(std::string_view(field, length));
}

// `count` entries made by `entry(i)`, cut at the limit; a negative count is none.
template <typename Entry>
Json Array(int64_t count, const DumpOptions& options, Entry entry) {
  Json out = Json::array();
  if (count <= 0) return out;
  uint64_t shown = std::min<uint64_t>(static_cast<uint64_t>(count), options.limit);
  for (uint64_t i = 0; i < shown; ++i) out.push_back(entry(static_cast<size_t>(i)));
  return out;
}

// A count read from a record, held to 0..capacity.
inline int32_t Held(int64_t count, int64_t capacity) {
  return static_cast<int32_t>(std::clamp<int64_t>(count, 0, capacity));
}

void DumpKqs(std::span<const uint8_t> bytes, const DumpName& name, const DumpOptions& options, DumpOutput& out);
void DumpKqp(std::span<const uint8_t> bytes, const DumpName& name, const DumpOptions& options, DumpOutput& out);
void DumpX(std::span<const uint8_t> bytes, const DumpName& name, const DumpOptions& options, DumpOutput& out);
// MQO, LWO, DXF, ROK and MX, by `kind`.
void DumpImport(std::string_view kind, std::span<const uint8_t> bytes, const DumpName& name,
                const DumpOptions& options, DumpOutput& out);
void DumpKqb(std::span<const uint8_t> bytes, const DumpName& name, const DumpOptions& options, DumpOutput& out);
void DumpKqa(std::span<const uint8_t> bytes, const DumpName& name, const DumpOptions& options, DumpOutput& out);
void DumpKqv(std::span<const uint8_t> bytes, const DumpName& name, const DumpOptions& options, DumpOutput& out);
// KQI, PSD and the library's images, read the way a texture is loaded for this name.
void DumpImage(std::span<const uint8_t> bytes, const DumpName& name, const DumpOptions& options, DumpOutput& out);
void DumpWav(std::span<const uint8_t> bytes, const DumpOptions& options, DumpOutput& out);
void DumpMidi(std::span<const uint8_t> bytes, const DumpOptions& options, DumpOutput& out);
void DumpAsx(std::span<const uint8_t> bytes, const DumpOptions& options, DumpOutput& out);

}  // namespace kq::dump
