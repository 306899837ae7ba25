// ZIP archives with stored entries: local headers, the central directory and its end record.
#include "support/zip_writer.h"

namespace kq::testing {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

constexpr uint32_t DOS_DATE = ((2024 - 1980) << 9) | (5 << 5) | 17;

}  // namespace

uint32_t Crc32(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::vector<uint8_t> WriteZip(const std::vector<ZipEntry>& entries) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> central;
  for (const ZipEntry& entry : entries) {
    uint32_t offset = static_cast<uint32_t>(out.size());
    uint32_t crc = Crc32(entry.bytes);
    uint32_t size = static_cast<uint32_t>(entry.bytes.size());
    uint32_t stated = entry.statedSize < 0 ? size : static_cast<uint32_t>(entry.statedSize);
    uint16_t flags = entry.utf8Name ? 0x0800 : 0;
    bool folder = !entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\');

    Put32(out, 0x04034B50);
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, 0);  // stored
    Put16(out, 0);
    Put16(out, DOS_DATE);
    Put32(out, crc);
    Put32(out, size);
    Put32(out, stated);
    Put16(out, static_cast<uint32_t>(entry.name.size()));
    Put16(out, 0);
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());

    Put32(central, 0x02014B50);
    Put16(central, 20);  // made on MS-DOS
    Put16(central, 20);
    Put16(central, flags);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, DOS_DATE);
    Put32(central, crc);
    Put32(central, size);
    Put32(central, stated);
    Put16(central, static_cast<uint32_t>(entry.name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, folder ? 0x10 : 0x20);
    Put32(central, offset);
    central.insert(central.end(), entry.name.begin(), entry.name.end());
  }
  uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

}  // namespace kq::testing
