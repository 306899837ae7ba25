// Inflation of MSZIP data, the block compression of compressed X files: deflate blocks of at most
// 32 KB each, every block starting with "CK" and using the data before it as its dictionary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kq {

// Largest uncompressed block MSZIP allows.
constexpr size_t MSZIP_BLOCK_SIZE = 32768;

// Inflates the blocks in `blocks`, each stored as u16 uncompressed size, u16 compressed size (the
// "CK" signature included), "CK" and the deflate data, until the bytes end, and appends the result
// to `out`. False when a block is damaged, a block inflates to another size than it declares, or
// the output would pass `limit` bytes; `out` then holds what was inflated before.
bool InflateMszip(std::span<const uint8_t> blocks, size_t limit, std::vector<uint8_t>& out);

}  // namespace kq
