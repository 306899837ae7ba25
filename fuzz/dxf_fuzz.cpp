// Fuzz target: the DXF importer into a full-capacity record.
#include "fuzz_entry.h"
#include "importers/dxf_importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kq::ReadDxf(kq::fuzz::InputBytes(data, size), "model.dxf");
  return 0;
}
