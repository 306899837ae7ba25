// LZH archives of level-0 headers with stored data, each header checksummed and each entry's data
// guarded by its CRC-16; a zero byte ends the archive.
#include "support/lzh_writer.h"

#include "support/little_endian.h"

namespace kq::testing {
namespace {

// CRC-16 with the reflected polynomial 0xA001, starting from 0.
uint16_t Crc16(const std::vector<uint8_t>& bytes) {
  uint16_t crc = 0;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>((crc >> 1) ^ (0xA001 & (0u - (crc & 1u))));
  }
  return crc;
}

constexpr uint32_t DOS_DATE = ((2003 - 1980) << 9) | (7 << 5) | 9;

}  // namespace

std::vector<uint8_t> WriteLzh(const std::vector<LzhEntry>& entries) {
  std::vector<uint8_t> out;
  for (const LzhEntry& entry : entries) {
    uint32_t size = static_cast<uint32_t>(entry.bytes.size());
    std::vector<uint8_t> header;
    header.push_back(static_cast<uint8_t>(22 + entry.name.size()));  // bytes after the first two
    header.push_back(0);                                             // checksum, below
    for (char c : std::string("-lh0-")) header.push_back(static_cast<uint8_t>(c));
    PutLe32(header, size);
    PutLe32(header, entry.statedSize < 0 ? size : static_cast<uint32_t>(entry.statedSize));
    PutLe16(header, 0);
    PutLe16(header, DOS_DATE);
    header.push_back(0x20);  // archive attribute
    header.push_back(0);     // level 0
    header.push_back(static_cast<uint8_t>(entry.name.size()));
    header.insert(header.end(), entry.name.begin(), entry.name.end());
    PutLe16(header, Crc16(entry.bytes));
    uint8_t sum = 0;
    for (size_t i = 2; i < header.size(); ++i) sum = static_cast<uint8_t>(sum + header[i]);
    header[1] = sum;
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
  }
  out.push_back(0);
  return out;
}

}  // namespace kq::testing
