// Writes 16-bit stereo PCM samples as a WAV file image (the headless runner's mixed sound).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kq {

// A canonical WAV file: "RIFF"/"WAVE", a 16-byte "fmt " chunk (PCM, 2 channels, `rate`, 16 bits) and
// a "data" chunk of the interleaved samples. An odd last sample (half a frame) is left out, as are
// frames beyond what the 32-bit sizes can hold.
std::vector<uint8_t> WriteStereoWav16(std::span<const int16_t> interleaved, uint32_t rate);

}  // namespace kq
