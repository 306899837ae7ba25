// Fuzz target: the MX importer, its faces filled with texture sizes of 64 x 64 for every material.
#include "fuzz_entry.h"
#include "importers/mx_importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kq::MxReadResult result = kq::ReadMx(kq::fuzz::InputBytes(data, size), "model.mx");
  if (!result.read || !result.record) return 0;
  for (kq::MxTextureSize& s : result.sizes) s = {64, 64};
  kq::FinishMx(*result.record, result.file, result.sizes);
  return 0;
}
