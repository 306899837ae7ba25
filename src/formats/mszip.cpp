// MSZIP inflation with zlib's raw inflate, one block at a time, the output so far serving as the
// dictionary of the next block.
#include "formats/mszip.h"

#include <zlib.h>

#include <algorithm>

#include "base/binary_reader.h"

namespace kq {
namespace {

// Owns one raw-inflate stream for the whole run of blocks.
class RawInflater {
 public:
  RawInflater() { ok_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~RawInflater() {
    if (ok_) inflateEnd(&stream_);
  }
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  // Inflates one complete deflate stream of `input` into exactly `output`.
  bool Block(std::span<const uint8_t> input, std::span<uint8_t> output, std::span<const uint8_t> dictionary) {
    if (!ok_ || inflateReset(&stream_) != Z_OK) return false;
    if (!dictionary.empty() &&
        inflateSetDictionary(&stream_, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK) {
      return false;
    }
    stream_.next_in = const_cast<Bytef*>(input.data());
    stream_.avail_in = static_cast<uInt>(input.size());
    stream_.next_out = output.data();
    stream_.avail_out = static_cast<uInt>(output.size());
    int result = inflate(&stream_, Z_FINISH);
    // A block that ends early or would write more than it declares is damaged.
    return result == Z_STREAM_END && stream_.avail_out == 0;
  }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

// What the block headers announce, as far as they chain through the bytes: room to reserve.
size_t AnnouncedSize(std::span<const uint8_t> blocks, size_t limit) {
  BinaryReader reader(blocks);
  size_t total = 0;
  uint16_t uncompressedSize = 0;
  uint16_t compressedSize = 0;
  while (total < limit && reader.ReadU16(uncompressedSize) && reader.ReadU16(compressedSize) &&
         reader.Skip(compressedSize)) {
    total += uncompressedSize;
  }
  return total < limit ? total : limit;
}

}  // namespace

bool InflateMszip(std::span<const uint8_t> blocks, size_t limit, std::vector<uint8_t>& out) {
  if (out.size() < limit) out.reserve(out.size() + AnnouncedSize(blocks, limit - out.size()));
  BinaryReader reader(blocks);
  RawInflater inflater;
  const size_t first = out.size();
  // A few bytes too few for a block header are padding, not a block.
  while (reader.Remaining() >= 4) {
    uint16_t uncompressedSize = 0;
    uint16_t compressedSize = 0;
    reader.ReadU16(uncompressedSize);
    reader.ReadU16(compressedSize);
    if (compressedSize < 2 || compressedSize > reader.Remaining()) return false;
    if (uncompressedSize > MSZIP_BLOCK_SIZE || out.size() + uncompressedSize > limit) return false;
    std::span<const uint8_t> block = blocks.subspan(reader.Position(), compressedSize);
    reader.Skip(compressedSize);
    if (block[0] != 'C' || block[1] != 'K') return false;
    if (uncompressedSize == 0) continue;

    size_t start = out.size();
    out.resize(start + uncompressedSize);
    // The window of deflate: up to 32 KB of what the blocks before gave.
    size_t history = std::min(start - first, MSZIP_BLOCK_SIZE);
    std::span<const uint8_t> dictionary(out.data() + start - history, history);
    if (!inflater.Block(block.subspan(2), std::span<uint8_t>(out.data() + start, uncompressedSize),
                        dictionary)) {
      out.resize(start);
      return false;
    }
  }
  return true;
}

}  // namespace kq
