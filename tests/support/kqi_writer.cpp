// KQI image files for tests.
#include "support/kqi_writer.h"

namespace kq::testing {

namespace {

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> WriteKqi(const KqiImage& image) {
  std::vector<uint8_t> out;
  AppendU32(out, static_cast<uint32_t>(image.unused[0]));
  AppendU32(out, static_cast<uint32_t>(image.unused[1]));
  AppendU32(out, static_cast<uint32_t>(image.width));
  AppendU32(out, static_cast<uint32_t>(image.height));
  for (uint32_t pixel : image.argb) AppendU32(out, pixel);  // little-endian: B, G, R, A
  return out;
}

}  // namespace kq::testing
