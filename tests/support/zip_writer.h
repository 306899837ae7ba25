// Writes ZIP archives of stored (uncompressed) entries, with names as given: cp932 bytes, or UTF-8
// with the archive's UTF-8 flag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kq::testing {

struct ZipEntry {
  std::string name;  // the header's bytes, '/' or '\' separators; a trailing '/' for a folder
  std::vector<uint8_t> bytes;
  bool utf8Name = false;    // sets the flag saying the name is UTF-8
  int64_t statedSize = -1;  // the size the headers state; -1: the real one
};

std::vector<uint8_t> WriteZip(const std::vector<ZipEntry>& entries);

// CRC-32 (the ZIP and gzip polynomial) of `bytes`.
uint32_t Crc32(const std::vector<uint8_t>& bytes);

}  // namespace kq::testing
