// JSON values of the records' fields, and the text layout kqdump prints them in.
#include <charconv>
#include <cstdlib>

#include "base/cp932.h"
#include "kqdump/dump_parts.h"

namespace kq::dump {
namespace {

// Turns record values into JSON and lays a finished JSON tree out as text. The format dumps build
// their trees from Number, Vector, Text and the other helpers; FormatJson then prints the tree
// through Write, which goes down level by level and hands whatever fits on one line to Compact.
// This width decides when a container is broken up, and it counts bytes, not characters.
constexpr size_t LINE_WIDTH = 120;

bool AllPlain(const Json& array) {
  for (const Json& element : array) {
    if (element.is_structured()) return false;
  }
  return true;
}

std::string Scalar(const Json& value) {
  // The library's default handler throws on invalid UTF-8, so the replacing one is needed for
  // strings that come from damaged files. An indent of -1 keeps the value on one line.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// One line, with a blank after every comma and colon.
void WriteCompact(const Json& value, std::string& out) {
  if (!value.is_structured()) {
    out += Scalar(value);
    return;
  }
  const bool object = value.is_object();
  out += object ? '{' : '[';
  bool first = true;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!first) out += ", ";
    first = false;
    if (object) {
      out += Scalar(Json(it.key()));
      out += ": ";
    }
    WriteCompact(*it, out);
  }
  out += object ? '}' : ']';
}

std::string Compact(const Json& value) {
  std::string out;
  WriteCompact(value, out);
  return out;
}

void Write(const Json& value, size_t indent, std::string& out) {
  // These stay on one line whatever their length, so a plain array of a thousand numbers is never
  // broken up.
  if (!value.is_structured() || value.empty() || (value.is_array() && AllPlain(value))) {
    out += Compact(value);
    return;
  }
  std::string compact = Compact(value);
  // At indent 2 a value of 118 bytes still fits and one of 119 is broken up. The key before the
  // value and the comma after it are not counted.
  if (indent + compact.size() <= LINE_WIDTH) {
    out += compact;
    return;
  }
  const bool object = value.is_object();
  out += object ? "{\n" : "[\n";
  bool first = true;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!first) out += ",\n";
    first = false;
    out.append(indent + 2, ' ');
    if (object) {
      out += Scalar(Json(it.key()));
      out += ": ";
    }
    Write(*it, indent + 2, out);
  }
  out += '\n';
  out.append(indent, ' ');
  out += object ? '}' : ']';
}

}  // namespace

Json Number(float value) {
  char digits[32];
  // Converting 0.1f straight to double would print 0.10000000149011612. The shortest digits that
  // give back the same float are "0.1", and reading those as a double prints 0.1. One byte of the
  // buffer is kept back for the NUL that strtod needs.
  auto [end, error] = std::to_chars(digits, digits + sizeof(digits) - 1, value);
  if (error != std::errc()) return static_cast<double>(value);
  *end = '\0';
  // NaN and the infinities have no JSON form: they print as null.
  return std::strtod(digits, nullptr);
}

Json Vector(const Vec3& v) { return Json::array({Number(v.x), Number(v.y), Number(v.z)}); }

Json Rotation(const Quaternion& q) { return Json::array({Number(q.x), Number(q.y), Number(q.z), Number(q.w)}); }

Json Floats(const float* values, size_t count) {
  Json out = Json::array();
  for (size_t i = 0; i < count; ++i) out.push_back(Number(values[i]));
  return out;
}

Json Ints(const int32_t* values, size_t count) {
  Json out = Json::array();
  for (size_t i = 0; i < count; ++i) out.push_back(values[i]);
  return out;
}

Json Text(std::string_view cp932) { return Cp932ToUtf8(cp932); }

std::string FormatJson(const nlohmann::ordered_json& value) {
  std::string out;
  Write(value, 0, out);
  out += '\n';
  return out;
}

}  // namespace kq::dump
