// A decoded sound clip of a quiet tone, ready for the mixer, for tests and benchmarks.
#pragma once

#include <cstdint>

#include "formats/sound_clip.h"

namespace kq::testing {

// `seconds` of 16-bit PCM at `rate` with `channels` channels, samples 0.1 sin(0.01 i).
SharedSoundClip MakeToneClip(uint32_t rate, uint16_t channels, float seconds);

}  // namespace kq::testing
