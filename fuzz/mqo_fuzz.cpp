// Fuzz target: the MQO importer into a full-capacity record.
#include "fuzz_entry.h"
#include "importers/mqo_importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kq::ReadMqo(kq::fuzz::InputBytes(data, size), "model.mqo");
  return 0;
}
