// Fuzz target: the KQS program reader.
#include "formats/kqs_reader.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kq::ReadKqs(kq::fuzz::InputBytes(data, size), "Program.KQS");
  return 0;
}
