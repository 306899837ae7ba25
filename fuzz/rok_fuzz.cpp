// Fuzz target: the ROK importer into a full-capacity record.
#include "fuzz_entry.h"
#include "importers/rok_importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kq::ReadRok(kq::fuzz::InputBytes(data, size), "model.rok");
  return 0;
}
