// X file tokens: the text form (words, braces, quoted strings, comments, GUIDs in angle brackets)
// and the binary form (16-bit tokens, names and strings with 32-bit lengths, value lists).
#include "formats/x_tokens.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/binary_reader.h"
#include "base/plain_decimal.h"

namespace kq {
namespace {

// Binary tokens.
constexpr uint16_t TOKEN_NAME = 1;
constexpr uint16_t TOKEN_STRING = 2;
constexpr uint16_t TOKEN_INTEGER = 3;
constexpr uint16_t TOKEN_GUID = 5;
constexpr uint16_t TOKEN_INTEGER_LIST = 6;
constexpr uint16_t TOKEN_FLOAT_LIST = 7;
constexpr uint16_t TOKEN_OBRACE = 0x0a;
constexpr uint16_t TOKEN_CBRACE = 0x0b;
constexpr uint16_t TOKEN_COMMA = 0x13;
constexpr uint16_t TOKEN_SEMICOLON = 0x14;
constexpr uint16_t TOKEN_TEMPLATE = 0x1f;
constexpr uint16_t TOKEN_FIRST_TYPE = 0x28;  // WORD .. ARRAY, the words of template definitions
constexpr uint16_t TOKEN_LAST_TYPE = 0x34;
constexpr size_t GUID_SIZE = 16;

// Character classes of the text form.
constexpr uint8_t SEPARATOR = 1;      // white space, control characters, "," ";" and a stray ">"
constexpr uint8_t ENDS_WORD = 2;      // white space and { } < > ; , "
constexpr uint8_t STARTS_NUMBER = 4;  // digits, signs and the decimal point

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c <= ' '; ++c) classes[c] = SEPARATOR | ENDS_WORD;
  for (char c : {',', ';', '>'}) classes[static_cast<uint8_t>(c)] = SEPARATOR | ENDS_WORD;
  for (char c : {'{', '}', '<', '"'}) classes[static_cast<uint8_t>(c)] = ENDS_WORD;
  for (int c = '0'; c <= '9'; ++c) classes[c] = STARTS_NUMBER;
  for (char c : {'-', '+', '.'}) classes[static_cast<uint8_t>(c)] = STARTS_NUMBER;
  return classes;
}
constexpr std::array<uint8_t, 256> CLASSES = MakeClasses();

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// A file's double as a float: cut to the float range, not-a-number as 0.
float ToFloat(double value) {
  constexpr double LIMIT = std::numeric_limits<float>::max();
  if (value != value) return 0.0f;
  return static_cast<float>(value > LIMIT ? LIMIT : value < -LIMIT ? -LIMIT : value);
}

}  // namespace

XTokenStream::XTokenStream(std::span<const uint8_t> body, bool binary, bool doubles)
    : bytes_(body), reader_(body), binary_(binary), doubles_(doubles) {}

XToken XTokenStream::Next() { return binary_ ? NextBinary() : NextText(); }

bool XTokenStream::SkipObject(int depth) { return binary_ ? SkipBinaryObject(depth) : SkipTextObject(depth); }

// ---- text form ----

// Passes white space, comments ("//" or "#" to the end of the line), separators and GUIDs.
void XTokenStream::SkipTextSpace() {
  const uint8_t* data = bytes_.data();
  size_t size = bytes_.size();
  size_t at = position_;
  while (at < size) {
    uint8_t c = data[at];
    if (CLASSES[c] & SEPARATOR) {
      ++at;
    } else if (c == '#' || (c == '/' && at + 1 < size && data[at + 1] == '/')) {
      const void* end = std::memchr(data + at, '\n', size - at);
      at = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - data) : size;
    } else if (c == '<') {
      const void* end = std::memchr(data + at, '>', size - at);
      at = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - data) + 1 : size;
    } else {
      break;
    }
  }
  position_ = at;
}

// The end of the word that starts at `at`.
size_t XTokenStream::WordEnd(size_t at) const {
  while (at < bytes_.size() && !(CLASSES[bytes_[at]] & ENDS_WORD)) ++at;
  return at;
}

XToken XTokenStream::NextText() {
  size_t size = bytes_.size();
  for (;;) {
    SkipTextSpace();
    if (position_ >= size) return XToken::End;
    uint8_t c = bytes_[position_];
    if (c == '{' || c == '}') {
      ++position_;
      return c == '{' ? XToken::OpenBrace : XToken::CloseBrace;
    }
    if (c == '"') {
      const void* end = std::memchr(bytes_.data() + position_ + 1, '"', size - position_ - 1);
      if (end == nullptr) return XToken::Error;
      position_ = static_cast<size_t>(static_cast<const uint8_t*>(end) - bytes_.data()) + 1;
      continue;
    }
    size_t start = position_;
    position_ = WordEnd(position_);
    if (CLASSES[c] & STARTS_NUMBER) continue;  // a value nobody asked for
    text_ = std::string_view(reinterpret_cast<const char*>(bytes_.data()) + start, position_ - start);
    return text_ == "template" ? XToken::Template : XToken::Name;
  }
}

bool XTokenStream::ReadTextUint(uint32_t& out) {
  SkipTextSpace();
  const uint8_t* data = bytes_.data();
  size_t size = bytes_.size();
  size_t at = position_;
  bool negative = false;
  if (at < size && (data[at] == '+' || data[at] == '-')) negative = data[at++] == '-';
  if (at >= size || !IsDigit(data[at])) return false;
  uint64_t value = 0;
  for (; at < size && IsDigit(data[at]); ++at) {
    if (value <= UINT32_MAX) value = value * 10 + (data[at] - '0');
  }
  // A negative count or index wraps to a huge one and a huge one stays huge: every check refuses
  // them. What follows the digits in the word (a ".0") is passed over.
  if (value > UINT32_MAX) value = UINT32_MAX;
  out = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(value)) : static_cast<uint32_t>(value);
  position_ = WordEnd(at);
  return true;
}

bool XTokenStream::ReadFloat(float& out) {
  if (binary_) return ReadBinaryFloat(out);
  SkipTextSpace();
  size_t size = bytes_.size();
  if (position_ >= size || !(CLASSES[bytes_[position_]] & STARTS_NUMBER)) return false;
  const char* first = reinterpret_cast<const char*>(bytes_.data()) + position_;
  const char* last = reinterpret_cast<const char*>(bytes_.data()) + size;
  if (*first == '+') ++first;
  double value = 0.0;
  const char* end = ParsePlainDecimal(first, last, value);
  std::errc error{};
  if (end == nullptr) {
    const std::from_chars_result result = std::from_chars(first, last, value);
    end = result.ptr;
    error = result.ec;
  }
  if (end == first) return false;
  // Values too small for a double are 0; too large ones are cut to the float range. What follows
  // the number inside its word (the "#QNAN" of some writers) is passed over with it.
  if (error == std::errc::result_out_of_range) value = 0.0;
  out = ToFloat(value);
  position_ = WordEnd(static_cast<size_t>(end - reinterpret_cast<const char*>(bytes_.data())));
  return true;
}

bool XTokenStream::ReadFloats(void* out, size_t count) {
  uint8_t* slots = static_cast<uint8_t*>(out);
  while (count > 0) {
    // Binary 32-bit lists are copied as they are, as far as the current list goes.
    if (binary_ && !doubles_ && (listLeft_ > 0 || StartBinaryList(true)) && listFloats_) {
      size_t n = listLeft_ < count ? listLeft_ : count;
      const uint8_t* from = bytes_.data() + reader_.Position();
      std::memcpy(slots, from, 4 * n);
      reader_.Skip(4 * n);
      for (size_t i = 0; i < n; ++i) {
        float value;
        std::memcpy(&value, slots + 4 * i, 4);
        if (value != value) std::memset(slots + 4 * i, 0, 4);
      }
      listLeft_ -= static_cast<uint32_t>(n);
      slots += 4 * n;
      count -= n;
      continue;
    }
    float value;
    if (!ReadFloat(value)) return false;
    std::memcpy(slots, &value, 4);
    slots += 4;
    --count;
  }
  return true;
}

const uint8_t* XTokenStream::IntegerRun(size_t& count) {
  count = 0;
  if (!binary_ || (listLeft_ == 0 && !StartBinaryList(false)) || listFloats_) return nullptr;
  count = listLeft_;
  return bytes_.data() + reader_.Position();
}

bool XTokenStream::ReadString(std::string_view& out) {
  if (binary_) return ReadBinaryString(out);
  SkipTextSpace();
  size_t size = bytes_.size();
  if (position_ >= size || bytes_[position_] != '"') return false;
  const void* end = std::memchr(bytes_.data() + position_ + 1, '"', size - position_ - 1);
  if (end == nullptr) return false;
  size_t close = static_cast<size_t>(static_cast<const uint8_t*>(end) - bytes_.data());
  out = std::string_view(reinterpret_cast<const char*>(bytes_.data()) + position_ + 1, close - position_ - 1);
  position_ = close + 1;
  return true;
}

bool XTokenStream::SkipTextObject(int depth) {
  size_t size = bytes_.size();
  int level = 1;
  for (;;) {
    SkipTextSpace();
    if (position_ >= size) return false;
    uint8_t c = bytes_[position_];
    if (c == '{') {
      ++position_;
      if (depth + ++level > X_MAX_DEPTH) return false;
    } else if (c == '}') {
      ++position_;
      if (--level == 0) return true;
    } else if (c == '"') {
      const void* end = std::memchr(bytes_.data() + position_ + 1, '"', size - position_ - 1);
      if (end == nullptr) return false;
      position_ = static_cast<size_t>(static_cast<const uint8_t*>(end) - bytes_.data()) + 1;
    } else {
      position_ = WordEnd(position_);
    }
  }
}

// ---- binary form ----

bool XTokenStream::PeekBinaryToken(uint16_t& token) const {
  BinaryReader peek = reader_;
  return peek.ReadU16(token);
}

// Moves past a token and its payload; false when the payload is not all there or the token is
// unknown.
bool XTokenStream::SkipBinaryToken(uint16_t token) {
  BinaryReader after = reader_;
  after.Skip(2);
  uint32_t count = 0;
  size_t length = 0;
  switch (token) {
    case TOKEN_NAME:
    case TOKEN_STRING:
      if (!after.ReadU32(count)) return false;
      length = count;
      break;
    case TOKEN_INTEGER:
      length = 4;
      break;
    case TOKEN_GUID:
      length = GUID_SIZE;
      break;
    case TOKEN_INTEGER_LIST:
    case TOKEN_FLOAT_LIST:
      if (!after.ReadU32(count)) return false;
      length = static_cast<size_t>(count) * (token == TOKEN_FLOAT_LIST && doubles_ ? 8 : 4);
      break;
    default:
      if (token < TOKEN_OBRACE || (token > TOKEN_SEMICOLON && token != TOKEN_TEMPLATE &&
                                   (token < TOKEN_FIRST_TYPE || token > TOKEN_LAST_TYPE))) {
        return false;
      }
  }
  if (!after.Skip(length)) return false;
  reader_ = after;
  return true;
}

void XTokenStream::DropBinaryList() {
  reader_.Skip(static_cast<size_t>(listLeft_) * (listFloats_ && doubles_ ? 8 : 4));
  listLeft_ = 0;
}

XToken XTokenStream::NextBinary() {
  DropBinaryList();  // values of the current list that nobody read
  for (;;) {
    uint16_t token = 0;
    if (!PeekBinaryToken(token)) return XToken::End;
    size_t start = reader_.Position();
    if (!SkipBinaryToken(token)) return XToken::Error;
    switch (token) {
      case TOKEN_NAME:
        text_ = std::string_view(reinterpret_cast<const char*>(bytes_.data()) + start + 6,
                                 reader_.Position() - start - 6);
        return XToken::Name;
      case TOKEN_OBRACE:
        return XToken::OpenBrace;
      case TOKEN_CBRACE:
        return XToken::CloseBrace;
      case TOKEN_TEMPLATE:
        return XToken::Template;
      default:
        break;  // values, strings, GUIDs, separators, template words
    }
  }
}

// Opens the next value list of the kind wanted, passing separators and empty lists. A single
// integer token counts as a list of one.
bool XTokenStream::StartBinaryList(bool wantFloats) {
  for (;;) {
    uint16_t token = 0;
    if (!PeekBinaryToken(token)) return false;
    if (token == TOKEN_COMMA || token == TOKEN_SEMICOLON) {
      reader_.Skip(2);
      continue;
    }
    if (token == TOKEN_GUID) {  // the class of an object, before its values
      if (!SkipBinaryToken(token)) return false;
      continue;
    }
    BinaryReader after = reader_;
    after.Skip(2);
    if (token == TOKEN_INTEGER && !wantFloats) {
      if (after.Remaining() < 4) return false;
      reader_ = after;
      listFloats_ = false;
      listLeft_ = 1;
      return true;
    }
    bool floats = token == TOKEN_FLOAT_LIST;
    if ((token != TOKEN_INTEGER_LIST && !floats) || floats != wantFloats) return false;
    uint32_t count = 0;
    if (!after.ReadU32(count)) return false;
    // A list longer than the bytes left is damage, refused before anything is read from it.
    if (static_cast<size_t>(count) * (floats && doubles_ ? 8 : 4) > after.Remaining()) return false;
    reader_ = after;
    listFloats_ = floats;
    listLeft_ = count;
    if (count > 0) return true;
  }
}

bool XTokenStream::ReadBinaryUint(uint32_t& out) {
  if (listLeft_ == 0 && !StartBinaryList(false)) return false;
  if (listFloats_) return false;
  reader_.ReadU32(out);  // the list's length was checked against the bytes when it was opened
  --listLeft_;
  return true;
}

bool XTokenStream::ReadBinaryFloat(float& out) {
  if (listLeft_ == 0 && !StartBinaryList(true)) return false;
  if (!listFloats_) return false;
  if (doubles_) {
    double value = 0.0;
    reader_.ReadF64(value);
    out = ToFloat(value);
  } else {
    reader_.ReadF32(out);
    if (out != out) out = 0.0f;
  }
  --listLeft_;
  return true;
}

bool XTokenStream::ReadBinaryString(std::string_view& out) {
  DropBinaryList();
  uint16_t token = 0;
  while (PeekBinaryToken(token) &&
         (token == TOKEN_COMMA || token == TOKEN_SEMICOLON || token == TOKEN_GUID)) {
    if (!SkipBinaryToken(token)) return false;
  }
  if (!PeekBinaryToken(token) || token != TOKEN_STRING) return false;
  BinaryReader after = reader_;
  uint32_t length = 0;
  after.Skip(2);
  if (!after.ReadU32(length) || length > after.Remaining()) return false;
  out = std::string_view(reinterpret_cast<const char*>(bytes_.data()) + after.Position(), length);
  after.Skip(length);
  reader_ = after;
  return true;
}

bool XTokenStream::SkipBinaryObject(int depth) {
  DropBinaryList();
  int level = 1;
  for (;;) {
    uint16_t token = 0;
    if (!PeekBinaryToken(token) || !SkipBinaryToken(token)) return false;
    if (token == TOKEN_OBRACE) {
      if (depth + ++level > X_MAX_DEPTH) return false;
    } else if (token == TOKEN_CBRACE) {
      if (--level == 0) return true;
    }
  }
}

}  // namespace kq
