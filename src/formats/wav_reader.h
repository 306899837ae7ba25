// Reads a WAV file image (RIFF/WAVE chunks) into a sound clip.
#pragma once

#include <cstdint>
#include <span>

#include "formats/sound_clip.h"

namespace kq {

// Fills `clip` from the bytes of a WAV file. Returns false, with `clip` reset, when the bytes are not
// a sound: no "RIFF"/"WAVE" header, or no "data" chunk before the chunk walk reaches the end of the
// bytes or a chunk whose size runs past it. Returns true once the first "data" chunk is found; the
// clip then plays only when the format taken from the first chunk whose identifier begins with "fmt"
// (if one came before the data) is playable (SoundClipPlayable). The format tag is stored as PCM
// except for 32-bit float data, which is decoded as floats.
bool ReadWav(std::span<const uint8_t> bytes, SoundClip& clip);

}  // namespace kq
