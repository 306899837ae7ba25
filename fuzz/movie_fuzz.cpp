// Fuzz target: a KQV movie played through (at most 600 steps, a frame every 4) on the recording
// device, with the images, models, animations, sounds and music it may name (16 file reads at most).
#include "content_player.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kq::fuzz::ContentPlayer player("Movie.KQV", kq::fuzz::InputBytes(data, size), 16);
  player.Run(600, 4, true);
  return 0;
}
