// Builds WAV file images chunk by chunk, including damaged ones: odd sizes with or without their pad
// byte, declared sizes that differ from the bytes written, any chunk order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kq::testing {

struct WavChunk {
  std::string id;  // the first four characters are written, padded with spaces
  std::vector<uint8_t> data;
  std::optional<uint32_t> declaredSize;  // written as the size instead of data.size()
  bool padByte = true;                   // a zero byte after odd-sized data
};

// The 16 bytes of a PCMWAVEFORMAT body, with a derived block alignment and byte rate; with
// `extraSize`, the two-byte extra-size field (0) follows.
std::vector<uint8_t> WavFmtBody(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t bits,
                                bool extraSize = false);
// The 40 bytes of an extensible format whose sub-format GUID starts with `subFormatTag`.
std::vector<uint8_t> WavExtensibleFmtBody(uint16_t channels, uint32_t rate, uint16_t bits,
                                          uint16_t subFormatTag);

WavChunk WavFmtChunk(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t bits);
WavChunk WavDataChunk(std::vector<uint8_t> data);
WavChunk WavOtherChunk(std::string id, size_t size, uint8_t fill = 0x55);

std::vector<uint8_t> Pcm16Bytes(std::span<const int16_t> samples);
std::vector<uint8_t> Float32Bytes(std::span<const float> samples);

// "RIFF", the size of what follows, "WAVE", then the chunks in order. The two tags can be replaced to
// make files that are not sounds.
std::vector<uint8_t> WriteWavChunks(const std::vector<WavChunk>& chunks, std::string_view riffTag = "RIFF",
                                    std::string_view waveTag = "WAVE");
// A plain file: "fmt " then "data".
std::vector<uint8_t> WriteWav(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t bits,
                              std::vector<uint8_t> data);

}  // namespace kq::testing
