// Fuzz target: the KQB flat-model reader.
#include "formats/kqb_reader.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kq::ReadKqb(kq::fuzz::InputBytes(data, size), "model.kqb");
  return 0;
}
