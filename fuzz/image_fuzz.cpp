// Fuzz target: the library image decoders (BMP, JPEG, PNG, TGA, DDS) as a texture load calls them,
// with and without the colour key, and the DDS reader on its own.
#include <vector>

#include "formats/dds_reader.h"
#include "formats/library_image.h"
#include "formats/texture_image.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto bytes = kq::fuzz::InputBytes(data, size);
  kq::DetectLibraryImageFormat(bytes);
  kq::TextureImage keyed;
  kq::DecodeLibraryImage(bytes, keyed, true);
  kq::TextureImage plain;
  kq::DecodeLibraryImage(bytes, plain, false);
  std::vector<kq::TextureLevel> levels;
  kq::DecodeDds(bytes, levels);
  return 0;
}
