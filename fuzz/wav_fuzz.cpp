// Fuzz target: the WAV reader and its sample conversion.
#include "formats/sound_clip.h"
#include "formats/wav_reader.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kq::SoundClip clip;
  kq::ReadWav(kq::fuzz::InputBytes(data, size), clip);
  return 0;
}
