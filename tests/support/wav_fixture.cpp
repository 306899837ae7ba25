// WAV fixture writer.
#include "support/wav_fixture.h"

#include <cstring>

namespace kq::testing {
namespace {

// Builds WAV bytes, low byte first, in two layers: small makers fill WavChunk values, and
// WriteWavChunks lays them out behind the RIFF header. WriteWav joins a format and a data chunk
// for the plain case. Sizes follow from the bytes unless a chunk declares its own, so damaged
// files take the same path as valid ones.
void AppendU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendTag(std::vector<uint8_t>& out, std::string_view tag) {
  // Short tags are padded and long ones cut, so a tag always fills four bytes.
  for (size_t i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(i < tag.size() ? tag[i] : ' '));
}

}  // namespace

std::vector<uint8_t> WavFmtBody(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t bits,
                                bool extraSize) {
  // Bytes per frame: 16-bit stereo gives 4, and at a rate of 22050 the byte rate is 88200. The
  // division drops a remainder, so 12 bits count as one byte.
  uint16_t blockAlign = static_cast<uint16_t>(channels * (bits / 8));
  std::vector<uint8_t> body;
  AppendU16(body, formatTag);
  AppendU16(body, channels);
  AppendU32(body, rate);
  AppendU32(body, rate * blockAlign);
  AppendU16(body, blockAlign);
  AppendU16(body, bits);
  if (extraSize) AppendU16(body, 0);
  return body;
}

std::vector<uint8_t> WavExtensibleFmtBody(uint16_t channels, uint32_t rate, uint16_t bits,
                                          uint16_t subFormatTag) {
  // The extra-size field is left out of this call because it is appended next with 22 instead of
  // 0. The 22 bytes are 2 for valid bits, 4 for the mask, 2 for the tag and 14 for the tail; with
  // 16 + 2 before them the body has 40.
  std::vector<uint8_t> body = WavFmtBody(0xFFFE, channels, rate, bits);
  AppendU16(body, 22);                           // extra size
  AppendU16(body, bits);                         // valid bits per sample
  // Mono is front centre; every other channel count is marked front left and right.
  AppendU32(body, channels == 1 ? 0x4u : 0x3u);  // speaker mask
  AppendU16(body, subFormatTag);                 // sub-format GUID: the tag, then the fixed tail
  const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  body.insert(body.end(), tail, tail + sizeof tail);
  return body;
}

WavChunk WavFmtChunk(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t bits) {
  // Without a declared size, the writer takes it from the data; a caller can still set one on the
  // returned chunk.
  return WavChunk{"fmt ", WavFmtBody(formatTag, channels, rate, bits), std::nullopt, true};
}

WavChunk WavDataChunk(std::vector<uint8_t> data) {
  return WavChunk{"data", std::move(data), std::nullopt, true};
}

WavChunk WavOtherChunk(std::string id, size_t size, uint8_t fill) {
  return WavChunk{std::move(id), std::vector<uint8_t>(size, fill), std::nullopt, true};
}

std::vector<uint8_t> Pcm16Bytes(std::span<const int16_t> samples) {
  std::vector<uint8_t> out;
  // The cast keeps the bit pattern: -2 becomes 0xFFFE and is stored as FE FF.
  for (int16_t sample : samples) AppendU16(out, static_cast<uint16_t>(sample));
  return out;
}

std::vector<uint8_t> Float32Bytes(std::span<const float> samples) {
  std::vector<uint8_t> out;
  for (float sample : samples) {
    uint32_t bits = 0;
    // Copying the bytes gets the float's bit pattern without an aliasing violation; 1.0f is
    // 0x3F800000, stored as 00 00 80 3F.
    std::memcpy(&bits, &sample, 4);
    AppendU32(out, bits);
  }
  return out;
}

std::vector<uint8_t> WriteWavChunks(const std::vector<WavChunk>& chunks, std::string_view riffTag,
                                    std::string_view waveTag) {
  std::vector<uint8_t> body;
  // Part of the body, so its four bytes count in the RIFF size.
  AppendTag(body, waveTag);
  for (const WavChunk& chunk : chunks) {
    AppendTag(body, chunk.id);
    // A declared size changes only this number; the data is still written in full.
    AppendU32(body, chunk.declaredSize.value_or(static_cast<uint32_t>(chunk.data.size())));
    body.insert(body.end(), chunk.data.begin(), chunk.data.end());
    // Padding follows the real data length. It is not in the chunk's own size but does count in
    // the RIFF size: 3 data bytes declare 3 and occupy 8 + 3 + 1 = 12.
    if (chunk.padByte && chunk.data.size() % 2 == 1) body.push_back(0);
  }
  std::vector<uint8_t> out;
  AppendTag(out, riffTag);
  AppendU32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> WriteWav(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t bits,
                              std::vector<uint8_t> data) {
  return WriteWavChunks({WavFmtChunk(formatTag, channels, rate, bits), WavDataChunk(std::move(data))});
}

}  // namespace kq::testing
