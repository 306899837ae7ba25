// Fuzz target: a KQS program run for 300 steps (a frame every 2) on the recording device, with a
// few resources it may load.
#include "content_player.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kq::fuzz::ContentPlayer player("Program.KQS", kq::fuzz::InputBytes(data, size));
  player.Run(300, 2, false);
  return 0;
}
