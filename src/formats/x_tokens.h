// Token stream over the body of an X file, text or binary: object structure (names, braces,
// templates) and the data values inside objects, one at a time or in runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/binary_reader.h"

namespace kq {

// Deepest nesting of braces an X file may have; deeper files are refused.
constexpr int X_MAX_DEPTH = 64;

enum class XToken : uint8_t {
  End,       // no bytes left
  Error,     // bytes that make no token
  Name,      // identifier: an object's type or name; Text() holds it
  Template,  // the keyword "template"
  OpenBrace,
  CloseBrace,
};

class XTokenStream {
 public:
  // `body` is the file after its 16-byte header; `doubles` says that binary float lists hold
  // 64-bit values.
  XTokenStream(std::span<const uint8_t> body, bool binary, bool doubles);

  // The next structural token. Data values, strings, GUIDs and separators met on the way are
  // passed over, so whatever an object holds beyond the values a caller read is ignored.
  XToken Next();
  // The identifier of the last Name token (valid until the next call).
  std::string_view Text() const { return text_; }

  // The next data value. False, consuming nothing, when the next item is no value of that kind
  // (a brace, a name, the end of the bytes).
  bool ReadUint(uint32_t& out) {
    // Inside a binary integer list, the common case, kept inline.
    if (binary_ && listLeft_ > 0 && !listFloats_) {
      reader_.ReadU32(out);  // the list's length was checked against the bytes when it was opened
      --listLeft_;
      return true;
    }
    return binary_ ? ReadBinaryUint(out) : ReadTextUint(out);
  }
  bool ReadFloat(float& out);
  // `count` values into consecutive 32-bit slots at `out` (an array of floats, or of structures of
  // floats). False when fewer values follow; `out` then holds those read.
  bool ReadFloats(void* out, size_t count);
  // Binary only: the unread rest of the integer list being read (the next one is opened if none
  // is), as little-endian 32-bit values, and how many; null for text or when no integer list
  // follows. ConsumeIntegers marks values of it as read.
  const uint8_t* IntegerRun(size_t& count);
  void ConsumeIntegers(size_t count) {
    reader_.Skip(4 * count);
    listLeft_ -= static_cast<uint32_t>(count);
  }
  // The next string value (without quotes).
  bool ReadString(std::string_view& out);

  // An upper bound of the data values still present: a count beyond it cannot be real.
  size_t MaxValuesLeft() const {
    // A text value takes a character and a separator; a binary one four bytes at least.
    return binary_ ? reader_.Remaining() / 4 : (bytes_.size() - position_ + 1) / 2;
  }

  // Skips the rest of an object whose opening brace was read, nested objects included, opened
  // `depth` levels down. False when the bytes end first or the nesting passes X_MAX_DEPTH.
  bool SkipObject(int depth);

 private:
  // Text form.
  void SkipTextSpace();
  XToken NextText();
  size_t WordEnd(size_t at) const;
  bool ReadTextUint(uint32_t& out);
  bool SkipTextObject(int depth);
  // Binary form.
  bool PeekBinaryToken(uint16_t& token) const;
  bool SkipBinaryToken(uint16_t token);
  void DropBinaryList();
  XToken NextBinary();
  bool StartBinaryList(bool wantFloats);
  bool ReadBinaryUint(uint32_t& out);
  bool ReadBinaryFloat(float& out);
  bool ReadBinaryString(std::string_view& out);
  bool SkipBinaryObject(int depth);

  std::span<const uint8_t> bytes_;
  size_t position_ = 0;  // text form
  BinaryReader reader_;  // binary form
  bool binary_ = false;
  bool doubles_ = false;
  std::string_view text_;
  // Binary data values come in lists; the one being read and how many of its values are left.
  bool listFloats_ = false;
  uint32_t listLeft_ = 0;
};

}  // namespace kq
