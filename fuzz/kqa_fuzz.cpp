// Fuzz target: the KQA 2D-animation reader.
#include "formats/kqa_reader.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kq::ReadKqa(kq::fuzz::InputBytes(data, size), "Start.KQA");
  return 0;
}
