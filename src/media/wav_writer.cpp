// WAV writer for 16-bit stereo PCM.
#include "media/wav_writer.h"

namespace kq {
namespace {

// Builds the whole file in memory, header first and then the samples, with each number written low
// byte first by shifts, so the byte order of the machine does not matter. The data size is settled
// before anything is written because both size fields depend on it.
constexpr uint32_t HEADER_SIZE = 44;
constexpr uint32_t FRAME_SIZE = 4;
// The largest whole-frame size whose RIFF size still fits 32 bits: 4294967295 - 36 = 4294967259,
// rounded down to 4294967256.
constexpr uint64_t MAX_DATA_SIZE = (uint64_t{0xFFFFFFFF} - (HEADER_SIZE - 8)) / FRAME_SIZE * FRAME_SIZE;

void AppendTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

std::vector<uint8_t> WriteStereoWav16(std::span<const int16_t> interleaved, uint32_t rate) {
  // Five samples give 2 frames, so 8 bytes.
  uint64_t dataSize = static_cast<uint64_t>(interleaved.size() / 2) * FRAME_SIZE;
  if (dataSize > MAX_DATA_SIZE) dataSize = MAX_DATA_SIZE;
  std::vector<uint8_t> out;
  out.reserve(HEADER_SIZE + dataSize);
  AppendTag(out, "RIFF");
  AppendU32(out, static_cast<uint32_t>(HEADER_SIZE - 8 + dataSize));
  AppendTag(out, "WAVE");
  AppendTag(out, "fmt ");
  AppendU32(out, 16);
  AppendU16(out, 1);  // PCM
  AppendU16(out, 2);
  AppendU32(out, rate);
  AppendU32(out, rate * FRAME_SIZE);
  AppendU16(out, static_cast<uint16_t>(FRAME_SIZE));
  AppendU16(out, 16);
  AppendTag(out, "data");
  AppendU32(out, static_cast<uint32_t>(dataSize));
  size_t sampleCount = static_cast<size_t>(dataSize / 2);
  for (size_t i = 0; i < sampleCount; ++i) AppendU16(out, static_cast<uint16_t>(interleaved[i]));
  return out;
}

}  // namespace kq
