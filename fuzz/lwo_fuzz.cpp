// Fuzz target: the LWO importer into a full-capacity record.
#include "fuzz_entry.h"
#include "importers/lwo_importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kq::ReadLwo(kq::fuzz::InputBytes(data, size), "model.lwo");
  return 0;
}
