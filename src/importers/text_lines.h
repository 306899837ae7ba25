// Line readers over a text model file held in memory, reproducing the two ways the importers read
// lines: short text-mode lines that end at CR, LF or a CR/LF pair, and binary-mode lines that keep
// their line end, both cut into pieces at a fixed length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kq {

// Text-mode lines: a line ends at CR or LF; CR LF and LF CR count as one line end, two equal
// line-end characters make an empty line. The line end is not part of the line.
class TextLineReader {
 public:
  // `pieceLength` 0: a line is read whole. Otherwise a line holds at most pieceLength characters
  // and a longer one continues as the next line; a line of exactly that length still takes its
  // line end with it.
  TextLineReader(std::span<const uint8_t> bytes, size_t pieceLength);

  // The next line; false at the end of the bytes.
  bool Next(std::string_view& line);

 private:
  std::string_view text_;
  size_t position_ = 0;
  size_t pieceLength_;
};

// Binary-mode lines the way fgets reads them: up to and including the next LF, at most
// `pieceLength` bytes at a time (the rest of a longer line comes as the next line).
class BinaryLineReader {
 public:
  BinaryLineReader(std::span<const uint8_t> bytes, size_t pieceLength);

  bool Next(std::string_view& line);

 private:
  std::string_view text_;
  size_t position_ = 0;
  size_t pieceLength_;
};

}  // namespace kq
