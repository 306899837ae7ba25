// Fuzz target: the KQI raw image reader.
#include "formats/kqi_reader.h"
#include "formats/texture_image.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kq::TextureImage image;
  kq::DecodeKqi(kq::fuzz::InputBytes(data, size), image);
  return 0;
}
