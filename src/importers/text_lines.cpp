// Line readers for the text model formats.
#include "importers/text_lines.h"

#include <algorithm>
#include <cstring>

namespace kq {
namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

TextLineReader::TextLineReader(std::span<const uint8_t> bytes, size_t pieceLength)
    : text_(AsText(bytes)), pieceLength_(pieceLength) {}

bool TextLineReader::Next(std::string_view& line) {
  if (position_ >= text_.size()) return false;
  size_t start = position_;
  // Lines are short: a plain scan beats searching for the two line-end characters separately.
  size_t limit = pieceLength_ == 0 ? text_.size() : std::min(text_.size(), start + pieceLength_);
  size_t end = start;
  while (end < limit && !IsLineEnd(text_[end])) ++end;
  line = text_.substr(start, end - start);
  position_ = end;
  // A piece cut at the length limit leaves the rest of the line for the next call, unless the line
  // ends right there.
  if (position_ < text_.size() && IsLineEnd(text_[position_])) {
    char first = text_[position_++];
    if (position_ < text_.size() && IsLineEnd(text_[position_]) && text_[position_] != first) ++position_;
  }
  return true;
}

BinaryLineReader::BinaryLineReader(std::span<const uint8_t> bytes, size_t pieceLength)
    : text_(AsText(bytes)), pieceLength_(pieceLength) {}

bool BinaryLineReader::Next(std::string_view& line) {
  if (position_ >= text_.size()) return false;
  size_t start = position_;
  size_t available = std::min(text_.size() - start, pieceLength_);
  const void* found = std::memchr(text_.data() + start, '\n', available);
  size_t length = found == nullptr
                      ? available
                      : static_cast<size_t>(static_cast<const char*>(found) - text_.data()) - start + 1;
  line = text_.substr(start, length);
  position_ = start + length;
  return true;
}

}  // namespace kq
