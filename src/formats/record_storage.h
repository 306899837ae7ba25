// Storage of a model record's geometry arrays: an allocator that can hand a new full-capacity
// array memory already holding its initial contents, so that making one writes nothing.
#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace kq {

// What a prefilled block holds before anything is written to it.
enum class BlockContents : unsigned char {
  Zeros,     // every byte 0
  SkinBound  // VertexSkin entries with bone indices 0, weight 0 and autoBind 1
};

namespace record_storage {

// Zeroed blocks, or within a PrefilledBlock its next piece.
void* Allocate(size_t bytes);
void Free(void* block, size_t bytes);

}  // namespace record_storage

// While alive, heap blocks of the record allocator on this thread are handed out as they come,
// not zeroed: for arrays their maker overwrites whole (a reader copying a file's array) and zeroes
// itself where the file falls short.
class UnzeroedBlocks {
 public:
  UnzeroedBlocks();
  ~UnzeroedBlocks();
  UnzeroedBlocks(const UnzeroedBlocks&) = delete;
  UnzeroedBlocks& operator=(const UnzeroedBlocks&) = delete;
};

// One piece of a PrefilledBlock: an array's size in bytes and what it holds to begin with.
struct PrefilledPiece {
  size_t bytes = 0;
  BlockContents contents = BlockContents::Zeros;
};
constexpr int MAX_PREFILLED_PIECES = 8;

// While alive, allocations through RecordAllocator of exactly the pieces' sizes, made in the
// pieces' order, take the pieces of one block that already holds their contents: mapped pages that
// cost nothing until written and that go back to a pool once every piece has been freed, reset
// there: each piece's first page written back, the pages after it discarded by the system. Only pieces of at least 64 KiB each are mapped. Taken(i) says
// whether piece i came from the block; when it did not, it is zeroed heap memory and the caller
// writes other contents itself.
class PrefilledBlock {
 public:
  explicit PrefilledBlock(std::span<const PrefilledPiece> pieces);
  ~PrefilledBlock();
  PrefilledBlock(const PrefilledBlock&) = delete;
  PrefilledBlock& operator=(const PrefilledBlock&) = delete;
  bool Taken(int piece) const;
};

// An allocator of zeroed blocks whose value-initialisation writes nothing: every element type
// of a record array is all zero bytes when value-initialised, and every block starts zeroed (or
// prefilled, or is made under UnzeroedBlocks by a caller that writes it all), so a new array of any
// size costs no writes. The one thing this gives up: growing an array with resize() after
// shrinking it keeps the old bytes in the regrown part. Record arrays are sized once per load and
// never shrunk.
template <class T>
struct RecordAllocator {
  using value_type = T;

  RecordAllocator() = default;
  template <class U>
  RecordAllocator(const RecordAllocator<U>&) {}  // NOLINT: converting, as allocators are

  T* allocate(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(record_storage::Allocate(count * sizeof(T)));
  }
  void deallocate(T* block, size_t count) { record_storage::Free(block, count * sizeof(T)); }

  template <class U>
  void construct(U*) {
    static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>);
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const RecordAllocator<U>&) const {
    return true;
  }
};

template <class T>
using RecordArray = std::vector<T, RecordAllocator<T>>;

}  // namespace kq
