// A sound effect as the player holds it: the format its "fmt" chunk declared and its samples,
// decoded to floats so that the mixer has one sample format to deal with. Once loaded a clip is
// never changed: the slot that loaded it and every channel playing it share one copy.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kq {

// Format tags a WAV file can declare that the reader tells apart.
constexpr uint16_t WAV_FORMAT_PCM = 1;
constexpr uint16_t WAV_FORMAT_FLOAT = 3;
constexpr uint16_t WAV_FORMAT_EXTENSIBLE = 0xFFFE;

// Formats a clip can be played in: 1 or 2 channels, 8- or 16-bit integers or 32-bit floats, a rate
// in this range, and at most this many data bytes. Others load but do not play.
constexpr uint32_t SOUND_RATE_MIN = 100;
constexpr uint32_t SOUND_RATE_MAX = 200000;
constexpr uint32_t SOUND_DATA_MAX = 0x0FFFFFFF;
constexpr uint16_t SOUND_CHANNELS_MAX = 2;

struct WaveFormat {
  uint16_t formatTag = 0;  // WAV_FORMAT_PCM, or WAV_FORMAT_FLOAT for 32-bit float samples
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t averageBytesPerSecond = 0;
  uint16_t blockAlignment = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;  // always 0
};

struct SoundClip {
  WaveFormat format;
  uint32_t dataSize = 0;       // bytes in the file's "data" chunk
  uint32_t frameCount = 0;     // whole frames decoded; 0 when the format cannot be played
  std::vector<float> samples;  // frameCount * format.channels values in -1..1, channels interleaved
};

// A loaded clip, shared by reference: a play costs a reference, not a copy of the samples, and the
// last holder (a slot, or a channel still playing a clip its slot let go) frees it.
using SharedSoundClip = std::shared_ptr<const SoundClip>;

// A clip plays when it holds at least one frame, in a playable format, with all its samples.
inline bool SoundClipPlayable(const SoundClip& clip) {
  const WaveFormat& format = clip.format;
  return clip.frameCount > 0 && format.channels >= 1 && format.channels <= SOUND_CHANNELS_MAX &&
         format.samplesPerSecond >= SOUND_RATE_MIN && format.samplesPerSecond <= SOUND_RATE_MAX &&
         clip.samples.size() / format.channels >= clip.frameCount;
}

}  // namespace kq
