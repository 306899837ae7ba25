// WAV reader: the chunk walk over the file image, the "fmt" fields, and the decoding of the "data"
// chunk's samples to floats.
#include "formats/wav_reader.h"

#include <cmath>
#include <cstring>

#include "base/binary_reader.h"

namespace kq {
namespace {

constexpr size_t RIFF_HEADER_SIZE = 12;
constexpr size_t CHUNK_HEADER_SIZE = 8;
// An extensible format names its real sample format in the first two bytes of the sub-format GUID.
constexpr size_t EXTENSIBLE_FMT_SIZE = 40;
constexpr size_t EXTENSIBLE_SUBFORMAT_OFFSET = 24;

uint32_t U32At(std::span<const uint8_t> bytes, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// True when the file's format stores 32-bit float samples: tag 3, or the extensible tag with the
// float sub-format.
bool IsFloatFormat(std::span<const uint8_t> chunk, uint16_t fileTag, uint16_t bitsPerSample) {
  if (bitsPerSample != 32) return false;
  if (fileTag == WAV_FORMAT_FLOAT) return true;
  if (fileTag != WAV_FORMAT_EXTENSIBLE || chunk.size() < EXTENSIBLE_FMT_SIZE) return false;
  uint16_t subFormat =
      static_cast<uint16_t>(chunk[EXTENSIBLE_SUBFORMAT_OFFSET] | chunk[EXTENSIBLE_SUBFORMAT_OFFSET + 1] << 8);
  return subFormat == WAV_FORMAT_FLOAT;
}

// Takes the fields of a "fmt" chunk. Fields the chunk is too short to hold stay 0.
WaveFormat ReadFormat(std::span<const uint8_t> chunk) {
  WaveFormat format;
  BinaryReader reader(chunk);
  uint16_t fileTag = 0;
  reader.ReadU16(fileTag);
  reader.ReadU16(format.channels);
  reader.ReadU32(format.samplesPerSecond);
  reader.ReadU32(format.averageBytesPerSecond);
  reader.ReadU16(format.blockAlignment);
  reader.ReadU16(format.bitsPerSample);
  // Whatever the file declares is played as PCM, except float data, which PCM would turn into noise.
  format.formatTag = IsFloatFormat(chunk, fileTag, format.bitsPerSample) ? WAV_FORMAT_FLOAT : WAV_FORMAT_PCM;
  return format;
}

// Bytes per frame when the format can be played, else 0.
uint32_t PlayableFrameSize(const WaveFormat& format) {
  if (format.channels < 1 || format.channels > SOUND_CHANNELS_MAX) return 0;
  if (format.samplesPerSecond < SOUND_RATE_MIN || format.samplesPerSecond > SOUND_RATE_MAX) return 0;
  bool isFloat = format.formatTag == WAV_FORMAT_FLOAT;
  if (isFloat ? format.bitsPerSample != 32 : format.bitsPerSample != 8 && format.bitsPerSample != 16)
    return 0;
  return format.channels * (format.bitsPerSample / 8u);
}

float SanitisedFloat(const uint8_t* bytes) {
  float value = 0.0f;
  std::memcpy(&value, bytes, 4);
  if (std::isnan(value)) return 0.0f;
  return value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
}

// Decodes the whole frames of `data`; a partial frame at the end is dropped.
void DecodeSamples(std::span<const uint8_t> data, SoundClip& clip) {
  uint32_t frameSize = PlayableFrameSize(clip.format);
  if (frameSize == 0 || data.size() > SOUND_DATA_MAX) return;
  clip.frameCount = static_cast<uint32_t>(data.size() / frameSize);
  size_t count = static_cast<size_t>(clip.frameCount) * clip.format.channels;
  clip.samples.resize(count);
  const uint8_t* in = data.data();
  switch (clip.format.bitsPerSample) {
    case 8:
      for (size_t i = 0; i < count; ++i) clip.samples[i] = (static_cast<int>(in[i]) - 128) * (1.0f / 128.0f);
      break;
    case 16:
      for (size_t i = 0; i < count; ++i) {
        int16_t value = static_cast<int16_t>(in[2 * i] | in[2 * i + 1] << 8);
        clip.samples[i] = value * (1.0f / 32768.0f);
      }
      break;
    default:
      for (size_t i = 0; i < count; ++i) clip.samples[i] = SanitisedFloat(in + 4 * i);
      break;
  }
}

}  // namespace

bool ReadWav(std::span<const uint8_t> bytes, SoundClip& clip) {
  clip = SoundClip{};
  if (bytes.size() < RIFF_HEADER_SIZE) return false;
  if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return false;

  bool haveFormat = false;
  size_t position = RIFF_HEADER_SIZE;
  while (position <= bytes.size() && bytes.size() - position >= CHUNK_HEADER_SIZE) {
    const uint8_t* id = bytes.data() + position;
    uint32_t size = U32At(bytes, position + 4);
    size_t body = position + CHUNK_HEADER_SIZE;
    if (size > bytes.size() - body) break;
    std::span<const uint8_t> chunk = bytes.subspan(body, size);
    if (std::memcmp(id, "data", 4) == 0) {
      clip.dataSize = size;
      DecodeSamples(chunk, clip);
      return true;
    }
    if (!haveFormat && std::memcmp(id, "fmt", 3) == 0) {
      clip.format = ReadFormat(chunk);
      haveFormat = true;
    }
    // Chunks are word-aligned: an odd size is followed by a pad byte.
    position = body + size + (size & 1u);
  }
  clip = SoundClip{};
  return false;
}

}  // namespace kq
