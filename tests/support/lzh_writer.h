// Writes LZH archives the way old MS-DOS and Windows archivers did: level-0 headers, stored
// (-lh0-) data, names in cp932 with '\' separators.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kq::testing {

struct LzhEntry {
  std::string name;  // the header's bytes (cp932), '\' separators; at most 221 bytes
  std::vector<uint8_t> bytes;
  int64_t statedSize = -1;  // the original size the header states; -1: the real one
};

std::vector<uint8_t> WriteLzh(const std::vector<LzhEntry>& entries);

}  // namespace kq::testing
