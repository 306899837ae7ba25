// Reads the body of a KQA file (versions 2003000, 2004000 and 2004050) into a 2D animation.
#pragma once

#include <cstdint>
#include <span>

namespace kq {

struct KqaAnimation;

// Fills `out` (a default animation) from the whole file `bytes` by the layout of `version`.
// Anything beyond the capacities is read past and dropped: images after the 32nd, motions after
// the 100th, parts after the 8th; names are cut to 255 bytes. A file that ends early leaves the
// rest at the defaults. False when the file ended early (the part read is kept).
bool ReadKqaBody(std::span<const uint8_t> bytes, int32_t version, KqaAnimation& out);

}  // namespace kq
