// Fuzz target: the KQP model reader, into a plain record and a full-capacity one.
#include "formats/kqp_reader.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kq::ReadKqp(kq::fuzz::InputBytes(data, size), "model.kqp", kq::RecordMode::Plain);
  kq::ReadKqp(kq::fuzz::InputBytes(data, size), "model.kqp", kq::RecordMode::FullCapacity);
  return 0;
}
