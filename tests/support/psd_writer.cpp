// PSD files for tests (big-endian throughout).
#include "support/psd_writer.h"

namespace kq::testing {

namespace {

// Serialises a PsdImage by appending to one growing byte vector, high byte first. WritePsd emits
// the header, the three length-prefixed sections and the compression code in file order, then one
// of three image bodies: raw planes, ready-made streams behind a zeroed table, or rows coded
// through PackBits. Header values are written as given and not checked against the planes, so a
// test can build a file that contradicts itself.
void AppendU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  AppendU16(out, static_cast<uint16_t>(value >> 16));
  AppendU16(out, static_cast<uint16_t>(value));
}

void AppendSection(std::vector<uint8_t>& out, const std::vector<uint8_t>& section) {
  AppendU32(out, static_cast<uint32_t>(section.size()));
  out.insert(out.end(), section.begin(), section.end());
}

}  // namespace

std::vector<uint8_t> PackBits(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t run = 1;
    while (i + run < bytes.size() && run < 128 && bytes[i + run] == bytes[i]) ++run;
    if (run >= 3) {
      // The header byte of a repeat packet is 257 minus the run length: a run of 3 gives 254, the
      // longest run of 128 gives 129.
      out.push_back(static_cast<uint8_t>(257 - run));
      out.push_back(bytes[i]);
      i += run;
      continue;
    }
    // A literal packet up to the next run of three.
    size_t start = i;
    while (i < bytes.size() && i - start < 128) {
      // The outer loop has ruled out a run of three at `start`, so this cannot break on the first
      // pass and the literal holds at least one byte. The bytes 1 2 2 2 become 0 1 (one literal),
      // then 254 2.
      if (i + 2 < bytes.size() && bytes[i] == bytes[i + 1] && bytes[i] == bytes[i + 2]) break;
      ++i;
    }
    out.push_back(static_cast<uint8_t>(i - start - 1));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start),
               bytes.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return out;
}

std::vector<uint8_t> WritePsd(const PsdImage& image) {
  std::vector<uint8_t> out = {'8', 'B', 'P', 'S'};
  AppendU16(out, image.version);
  out.insert(out.end(), 6, 0);
  AppendU16(out, image.channels);
  AppendU32(out, image.height);
  AppendU32(out, image.width);
  AppendU16(out, image.depth);
  AppendU16(out, image.colourMode);
  AppendSection(out, image.colourModeData);
  AppendSection(out, image.imageResources);
  AppendSection(out, image.layerAndMask);
  AppendU16(out, image.compression);
  // Any code other than 1 gets the planes unpacked, so unknown codes can be written too.
  if (image.compression != 1) {
    for (const auto& plane : image.planes) out.insert(out.end(), plane.begin(), plane.end());
    return out;
  }
  if (!image.packedChannels.empty()) {
    // Two table bytes per row and channel, widened to size_t before multiplying.
    out.insert(out.end(), size_t{image.channels} * image.height * 2, 0);
    for (const auto& stream : image.packedChannels) out.insert(out.end(), stream.begin(), stream.end());
    return out;
  }
  std::vector<uint8_t> table;
  std::vector<uint8_t> data;
  for (const auto& plane : image.planes) {
    for (uint32_t y = 0; y < image.height; ++y) {
      size_t start = size_t{y} * image.width;
      // The subspan below needs a full row, so a short plane ends at its first incomplete one.
      if (start + image.width > plane.size()) break;
      std::vector<uint8_t> row = PackBits(std::span<const uint8_t>(plane).subspan(start, image.width));
      AppendU16(table, static_cast<uint16_t>(row.size()));
      data.insert(data.end(), row.begin(), row.end());
    }
  }
  // The table of all rows precedes the first coded row, hence the two buffers.
  out.insert(out.end(), table.begin(), table.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace kq::testing
