// Fuzz target: a KQS program run for 300 steps (a frame after each) on the recording device, with a
// few resources it may load (4 file reads at most, the program included).
#include "content_player.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kq::fuzz::ContentPlayer player("Program.KQS", kq::fuzz::InputBytes(data, size), 4);
  player.Run(300, 1, false);
  return 0;
}
