// Fuzz target: the PSD image reader.
#include "formats/psd_reader.h"
#include "formats/texture_image.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kq::TextureImage image;
  kq::DecodePsd(kq::fuzz::InputBytes(data, size), image);
  return 0;
}
