// Blocks of the record allocator: small ones from the heap (zeroed unless their maker fills them), a new
// record's arrays as the pieces of one mapping that already holds their contents, pooled and reset
// when the record lets them go, so making a full-capacity record writes nothing and costs one reset.
#include "formats/record_storage.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "formats/model_record.h"

namespace kq {
namespace {

constexpr size_t LARGE_BLOCK = 64 * 1024;
constexpr int POOL_CAPACITY = 8;    // free mapped blocks kept for reuse
constexpr int LIVE_CAPACITY = 256;  // mapped blocks in use; beyond that, heap blocks are used
constexpr int LAYOUT_CAPACITY = 4;  // distinct piece layouts

// In front of every heap block, so that the heap keeps the 16-byte alignment.
struct alignas(16) HeapHeader {
  size_t bytes;
};

// A layout of pieces and, when one holds more than zeros, a file in memory with its pages: private
// mappings of it read those bytes until written, and drop back to them when their pages are
// discarded.
struct Layout {
  PrefilledPiece pieces[MAX_PREFILLED_PIECES] = {};
  int pieceCount = 0;
  size_t mappedBytes = 0;
  int fd = -1;  // -1: all zeros, mapped anonymously
};

struct MappedBlock {
  char* base = nullptr;
  size_t mappedBytes = 0;
  int layout = 0;
  int outstanding = 0;  // pieces handed out and not yet freed
};

// Mapped blocks carry nothing in their own pages (writing there would cost a page), so the pool
// keeps the ones in use in a table.
struct Pool {
  std::mutex mutex;
  Layout layouts[LAYOUT_CAPACITY];
  int layoutCount = 0;
  MappedBlock free[POOL_CAPACITY];
  int freeCount = 0;
  MappedBlock live[LIVE_CAPACITY];
  int liveCount = 0;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

size_t PageSize() {
  static const size_t page = [] {
    long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<size_t>(size) : size_t{4096};
  }();
  return page;
}

size_t PageRounded(size_t bytes) { return (bytes + PageSize() - 1) / PageSize() * PageSize(); }

// The PrefilledBlock being filled on this thread.
struct BlockState {
  bool active = false;
  int pieceCount = 0;
  size_t bytes[MAX_PREFILLED_PIECES] = {};
  size_t offsets[MAX_PREFILLED_PIECES] = {};
  bool taken[MAX_PREFILLED_PIECES] = {};
  int next = 0;
  int live = -1;  // index in the live table, -1 when no mapping was had
  char* base = nullptr;
};

thread_local BlockState state;
thread_local int unzeroedDepth = 0;  // live UnzeroedBlocks on this thread

bool SameLayout(const Layout& layout, std::span<const PrefilledPiece> pieces) {
  if (layout.pieceCount != static_cast<int>(pieces.size())) return false;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (layout.pieces[i].bytes != pieces[i].bytes || layout.pieces[i].contents != pieces[i].contents) return false;
  }
  return true;
}

// The contents of a piece's first `bytes` bytes (zeros need writing only when `zeros` is set).
void WriteContents(char* piece, const PrefilledPiece& layout, size_t bytes, bool zeros) {
  if (layout.contents != BlockContents::SkinBound) {
    if (zeros) std::memset(piece, 0, bytes);
    return;
  }
  // Bound skins, made once as a run of whole skins of about 16 KB and copied from there in turn:
  // each copy ends on a skin's end, so the next one carries on where it stopped.
  constexpr size_t PATTERN_BYTES = (16 * 1024 / sizeof(VertexSkin)) * sizeof(VertexSkin);
  static const auto* pattern = [] {
    static char made[PATTERN_BYTES];
    VertexSkin bound;
    bound.autoBind = 1;
    for (size_t at = 0; at < PATTERN_BYTES; at += sizeof bound) std::memcpy(made + at, &bound, sizeof bound);
    return made;
  }();
  for (size_t at = 0; at < bytes; at += PATTERN_BYTES) std::memcpy(piece + at, pattern, std::min(PATTERN_BYTES, bytes - at));
}

// Called with the pool locked: the layout's index, made on first use; -1 when none can be made.
int LayoutOf(Pool& pool, std::span<const PrefilledPiece> pieces, const size_t* offsets, size_t mappedBytes) {
  for (int l = 0; l < pool.layoutCount; ++l) {
    if (SameLayout(pool.layouts[l], pieces)) return l;
  }
  if (pool.layoutCount == LAYOUT_CAPACITY) return -1;
  Layout layout;
  layout.pieceCount = static_cast<int>(pieces.size());
  std::copy(pieces.begin(), pieces.end(), layout.pieces);
  layout.mappedBytes = mappedBytes;
  const bool zeros = std::all_of(pieces.begin(), pieces.end(),
                                 [](const PrefilledPiece& p) { return p.contents == BlockContents::Zeros; });
  if (!zeros) {
    int fd = memfd_create("kq-record", MFD_CLOEXEC);
    if (fd < 0) return -1;
    void* image = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(mappedBytes)) == 0) {
      image = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (image == MAP_FAILED) {
      close(fd);
      return -1;
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
      const size_t whole = pieces[i].bytes / sizeof(VertexSkin) * sizeof(VertexSkin);
      WriteContents(static_cast<char*>(image) + offsets[i], pieces[i], whole, false);
    }
    munmap(image, mappedBytes);
    layout.fd = fd;
  }
  pool.layouts[pool.layoutCount] = layout;
  return pool.layoutCount++;
}

// A mapped block of the layout, from the pool or new, entered in the live table; null when there is
// none or the table is full.
char* TakeMapped(std::span<const PrefilledPiece> pieces, const size_t* offsets, size_t mappedBytes) {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  if (pool.liveCount == LIVE_CAPACITY) return nullptr;
  const int layout = LayoutOf(pool, pieces, offsets, mappedBytes);
  if (layout < 0) return nullptr;
  MappedBlock block;
  for (int i = 0; i < pool.freeCount; ++i) {
    if (pool.free[i].layout == layout) {
      block = pool.free[i];
      pool.free[i] = pool.free[--pool.freeCount];
      break;
    }
  }
  if (block.base == nullptr) {
    const int fd = pool.layouts[layout].fd;
    void* mapped = fd < 0 ? mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                          : mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return nullptr;
    block = {static_cast<char*>(mapped), mappedBytes, layout, 0};
  }
  block.outstanding = 0;
  pool.live[pool.liveCount++] = block;
  return block.base;
}

int pageMap = -1;

// In a forked child: the page map open is its parent's, and the child has pages of its own.
void ForgetPageMap() {
  if (pageMap >= 0) close(pageMap);
  pageMap = -1;
}

// This process's page map, opened once (again in a forked child), or -1. A fork hook rather than a
// process id check on every call: asking for the id is a system call each time.
int PageMap() {
  static const bool hooked = pthread_atfork(nullptr, nullptr, ForgetPageMap) == 0;
  if (!hooked) return -1;
  if (pageMap < 0) pageMap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  return pageMap;
}

// Whether each page of the block may hold something other than its file's or zeros: mapped in
// (written, or read) or swapped out. False when the system does not say.
bool ReadTouchedPages(const char* base, size_t pages, uint64_t* entries) {
  const int fd = PageMap();
  if (fd < 0) return false;
  const size_t bytes = pages * sizeof(uint64_t);
  const auto at = static_cast<off_t>(reinterpret_cast<uintptr_t>(base) / PageSize() * sizeof(uint64_t));
  return pread(fd, entries, bytes, at) == static_cast<ssize_t>(bytes);
}

constexpr uint64_t PAGE_PRESENT_OR_SWAPPED = uint64_t{3} << 62;

// A block's pieces back to their first contents: each piece's first page, where small models do all
// their writing, is written over and so stays in place (the next record does not fault it in again);
// the pages after it are discarded, which brings back zeros or the layout file's bytes. Only the span
// of a piece's later pages that were touched is discarded: a small model leaves them all untouched,
// and discarding nothing still costs a call for each piece.
bool Reset(const Layout& layout, char* base, size_t mappedBytes) {
  constexpr size_t MAX_TRACKED_PAGES = 2048;
  uint64_t entries[MAX_TRACKED_PAGES];
  const size_t page = PageSize();
  const size_t pages = mappedBytes / page;
  const bool known = pages <= MAX_TRACKED_PAGES && ReadTouchedPages(base, pages, entries);
  size_t offset = 0;
  for (int i = 0; i < layout.pieceCount; ++i) {
    const size_t bytes = PageRounded(layout.pieces[i].bytes);
    char* piece = base + offset;
    const size_t first = std::min(page, layout.pieces[i].bytes);
    if (bytes > page) {
      size_t from = (offset + page) / page;
      size_t to = (offset + bytes) / page;
      if (known) {
        while (from < to && (entries[from] & PAGE_PRESENT_OR_SWAPPED) == 0) ++from;
        while (to > from && (entries[to - 1] & PAGE_PRESENT_OR_SWAPPED) == 0) --to;
      }
      if (from < to && madvise(base + from * page, (to - from) * page, MADV_DONTNEED) != 0) return false;
    }
    WriteContents(piece, layout.pieces[i], first, true);
    offset += bytes;
  }
  return true;
}

// Called with the pool locked: a live block none of whose pieces is in use any more goes back to the
// pool reset to its first contents, or is unmapped.
void Release(Pool& pool, int live) {
  const MappedBlock block = pool.live[live];
  pool.live[live] = pool.live[--pool.liveCount];
  if (pool.freeCount < POOL_CAPACITY && Reset(pool.layouts[block.layout], block.base, block.mappedBytes)) {
    pool.free[pool.freeCount++] = block;
  } else {
    munmap(block.base, block.mappedBytes);
  }
}

// False when `piece` is not inside a mapped block.
bool FreePiece(const void* piece) {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  const auto at = reinterpret_cast<uintptr_t>(piece);
  for (int i = pool.liveCount - 1; i >= 0; --i) {
    const auto base = reinterpret_cast<uintptr_t>(pool.live[i].base);
    if (at < base || at >= base + pool.live[i].mappedBytes) continue;
    if (--pool.live[i].outstanding <= 0) Release(pool, i);
    return true;
  }
  return false;
}

}  // namespace

namespace record_storage {

void* Allocate(size_t bytes) {
  if (state.active && state.next < state.pieceCount && bytes == state.bytes[state.next]) {
    const int piece = state.next++;
    if (state.base != nullptr) {
      // Entries of the live table move as others leave it: the block is found by its base.
      Pool& pool = ThePool();
      {
        std::lock_guard<std::mutex> lock(pool.mutex);
        for (int i = 0; i < pool.liveCount; ++i) {
          if (pool.live[i].base == state.base) {
            pool.live[i].outstanding += 1;
            break;
          }
        }
      }
      state.taken[piece] = true;
      return state.base + state.offsets[piece];
    }
  }
  if (bytes > static_cast<size_t>(-1) - sizeof(HeapHeader)) throw std::bad_alloc();
  void* raw = unzeroedDepth > 0 ? std::malloc(sizeof(HeapHeader) + bytes) : std::calloc(1, sizeof(HeapHeader) + bytes);
  if (raw == nullptr) throw std::bad_alloc();
  auto* header = static_cast<HeapHeader*>(raw);
  header->bytes = bytes;
  return header + 1;
}

void Free(void* block, size_t bytes) {
  if (block == nullptr) return;
  // Only large blocks can be pieces of a mapped one.
  if (bytes >= LARGE_BLOCK && FreePiece(block)) return;
  std::free(static_cast<HeapHeader*>(block) - 1);
}

}  // namespace record_storage

UnzeroedBlocks::UnzeroedBlocks() { ++unzeroedDepth; }
UnzeroedBlocks::~UnzeroedBlocks() { --unzeroedDepth; }

PrefilledBlock::PrefilledBlock(std::span<const PrefilledPiece> pieces) {
  state = BlockState{};
  state.active = true;
  const size_t count = std::min<size_t>(pieces.size(), MAX_PREFILLED_PIECES);
  state.pieceCount = static_cast<int>(count);
  size_t offset = 0;
  bool large = count > 0;
  for (size_t i = 0; i < count; ++i) {
    state.bytes[i] = pieces[i].bytes;
    state.offsets[i] = offset;
    offset += PageRounded(pieces[i].bytes);
    large = large && pieces[i].bytes >= LARGE_BLOCK;
  }
  if (!large) return;
  state.base = TakeMapped(pieces.first(count), state.offsets, offset);
}

PrefilledBlock::~PrefilledBlock() {
  if (state.base != nullptr) {
    // A block none of whose pieces was taken goes straight back.
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    for (int i = 0; i < pool.liveCount; ++i) {
      if (pool.live[i].base == state.base) {
        if (pool.live[i].outstanding == 0) Release(pool, i);
        break;
      }
    }
  }
  state = BlockState{};
}

bool PrefilledBlock::Taken(int piece) const {
  return piece >= 0 && piece < state.pieceCount && state.taken[piece];
}

}  // namespace kq
