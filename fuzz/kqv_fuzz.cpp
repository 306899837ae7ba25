// Fuzz target: the KQV movie reader, into the default movie.
#include <memory>

#include "formats/kqv_reader.h"
#include "formats/movie.h"
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto movie = std::make_unique<kq::Movie>();
  kq::ReadKqv(*movie, kq::fuzz::InputBytes(data, size), "Movie.KQV");
  return 0;
}
