// Fuzz target: X model files, text, binary and compressed, through the loader into a record.
#include "formats/x_loader.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kq::ReadXModel(kq::fuzz::InputBytes(data, size), "model.x");
  return 0;
}
