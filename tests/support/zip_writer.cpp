// ZIP archives with stored entries: local headers, the central directory and its end record.
#include "support/zip_writer.h"

#include "support/little_endian.h"

namespace kq::testing {
namespace {

// Builds a whole ZIP archive in memory. WriteZip writes each entry's local header and data to the
// output and gathers the matching central records in a second buffer, which is appended after the
// last entry and closed by the end record. The date is fixed and the time zero, so equal entries
// give equal bytes.
constexpr uint32_t DOS_DATE = ((2024 - 1980) << 9) | (5 << 5) | 17;

}  // namespace

uint32_t Crc32(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : bytes) {
    crc ^= b;
    // The subtraction gives an all-ones mask when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::vector<uint8_t> WriteZip(const std::vector<ZipEntry>& entries) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> central;
  for (const ZipEntry& entry : entries) {
    // Taken before the local header is written, since the central record must point at its start.
    uint32_t offset = static_cast<uint32_t>(out.size());
    uint32_t crc = Crc32(entry.bytes);
    uint32_t size = static_cast<uint32_t>(entry.bytes.size());
    // Only the uncompressed size field changes; the stored size stays true, so the next entry can
    // still be found.
    uint32_t stated = entry.statedSize < 0 ? size : static_cast<uint32_t>(entry.statedSize);
    uint16_t flags = entry.utf8Name ? 0x0800 : 0;
    bool folder = !entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\');

    PutLe32(out, 0x04034B50);
    PutLe16(out, 20);
    PutLe16(out, flags);
    PutLe16(out, 0);  // stored
    PutLe16(out, 0);
    PutLe16(out, DOS_DATE);
    PutLe32(out, crc);
    PutLe32(out, size);
    PutLe32(out, stated);
    PutLe16(out, static_cast<uint32_t>(entry.name.size()));
    PutLe16(out, 0);
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());

    PutLe32(central, 0x02014B50);
    PutLe16(central, 20);  // made on MS-DOS
    PutLe16(central, 20);
    PutLe16(central, flags);
    PutLe16(central, 0);
    PutLe16(central, 0);
    PutLe16(central, DOS_DATE);
    PutLe32(central, crc);
    PutLe32(central, size);
    PutLe32(central, stated);
    PutLe16(central, static_cast<uint32_t>(entry.name.size()));
    PutLe16(central, 0);
    PutLe16(central, 0);
    PutLe16(central, 0);
    PutLe16(central, 0);
    // The MS-DOS attributes: 0x10 marks a directory, 0x20 an ordinary file.
    PutLe32(central, folder ? 0x10 : 0x20);
    PutLe32(central, offset);
    central.insert(central.end(), entry.name.begin(), entry.name.end());
  }
  uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  PutLe32(out, 0x06054B50);
  PutLe16(out, 0);
  PutLe16(out, 0);
  // The count is stated twice, for this disk and for the whole archive, which are the same here.
  PutLe16(out, static_cast<uint32_t>(entries.size()));
  PutLe16(out, static_cast<uint32_t>(entries.size()));
  PutLe32(out, static_cast<uint32_t>(central.size()));
  PutLe32(out, centralOffset);
  PutLe16(out, 0);
  return out;
}

}  // namespace kq::testing
