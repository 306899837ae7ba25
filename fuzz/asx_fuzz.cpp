// Fuzz target: the ASX playlist sniffing and its first reference.
#include <string_view>

#include "formats/asx_playlist.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto bytes = kq::fuzz::InputBytes(data, size);
  kq::LooksLikeAsx(bytes);
  kq::FirstAsxReference(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
