// A decoded tone clip.
#include "support/tone_clip.h"

#include <cmath>
#include <memory>

namespace kq::testing {

// Builds a sound clip directly in memory, describing it as 16-bit PCM and computing its samples.
SharedSoundClip MakeToneClip(uint32_t rate, uint16_t channels, float seconds) {
  auto clip = std::make_shared<SoundClip>();
  clip->format.formatTag = WAV_FORMAT_PCM;
  clip->format.channels = channels;
  clip->format.samplesPerSecond = rate;
  clip->format.bitsPerSample = 16;
  // The fraction is dropped; half a second at 22050 gives 11025 frames, or 22050 samples in
  // stereo.
  clip->frameCount = static_cast<uint32_t>(rate * seconds);
  clip->samples.resize(static_cast<size_t>(clip->frameCount) * channels);
  // The phase advances per sample, not per frame.
  for (size_t i = 0; i < clip->samples.size(); ++i)
    clip->samples[i] = 0.1f * std::sin(0.01f * static_cast<float>(i));
  return clip;
}

}  // namespace kq::testing
