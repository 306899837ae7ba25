// Blocks of the record allocator: small ones from the heap, prefilled large ones as mapped pages
// kept in a pool and reset by the system, so a new full-capacity array costs no writes at all.
#include "formats/record_storage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "formats/model_record.h"

namespace kq {
namespace {

constexpr size_t LARGE_BLOCK = 64 * 1024;
constexpr int POOL_CAPACITY = 48;      // free mapped blocks kept for reuse
constexpr int LIVE_CAPACITY = 1024;    // mapped blocks in use; beyond that, heap blocks are used
constexpr int TEMPLATE_CAPACITY = 4;   // distinct sizes of SkinBound blocks

// In front of every heap block, so that the heap keeps the 16-byte alignment.
struct alignas(16) HeapHeader {
  size_t bytes;
};
struct FreeBlock {
  void* base = nullptr;
  size_t mappedBytes = 0;
  BlockContents contents = BlockContents::Zeros;
};

// A file in memory holding a SkinBound block's pages; private mappings of it read those bytes
// until written, and drop back to them when their pages are discarded.
struct SkinTemplate {
  size_t mappedBytes = 0;
  int fd = -1;
};

// Mapped blocks carry nothing in their own pages (writing there would cost a page), so the pool
// keeps the ones in use in a table.
struct Pool {
  std::mutex mutex;
  FreeBlock free[POOL_CAPACITY];
  int freeCount = 0;
  FreeBlock live[LIVE_CAPACITY];
  int liveCount = 0;
  SkinTemplate templates[TEMPLATE_CAPACITY];
  int templateCount = 0;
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

struct ScopeState {
  bool armed = false;
  BlockContents contents = BlockContents::Zeros;
  size_t bytes = 0;
  bool taken = false;
};

thread_local ScopeState scope;

// Called with the pool locked. -1 when no template can be made.
int TemplateFile(Pool& pool, size_t mappedBytes) {
  for (int t = 0; t < pool.templateCount; ++t) {
    if (pool.templates[t].mappedBytes == mappedBytes) return pool.templates[t].fd;
  }
  if (pool.templateCount == TEMPLATE_CAPACITY) return -1;
  int fd = memfd_create("kq-record-skin", MFD_CLOEXEC);
  if (fd < 0) return -1;
  void* image = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(mappedBytes)) == 0) {
    image = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (image == MAP_FAILED) {
    close(fd);
    return -1;
  }
  VertexSkin bound;
  bound.autoBind = 1;
  char* data = static_cast<char*>(image);
  const size_t entries = mappedBytes / sizeof(VertexSkin);
  for (size_t i = 0; i < entries; ++i) std::memcpy(data + i * sizeof(VertexSkin), &bound, sizeof bound);
  munmap(image, mappedBytes);
  pool.templates[pool.templateCount++] = {mappedBytes, fd};
  return fd;
}

// A mapped block of `mappedBytes` holding `contents`, from the pool or new, entered in the live
// table; null when there is none or the table is full.
void* TakeMapped(size_t mappedBytes, BlockContents contents) {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  if (pool.liveCount == LIVE_CAPACITY) return nullptr;
  void* base = nullptr;
  for (int i = 0; i < pool.freeCount; ++i) {
    FreeBlock& entry = pool.free[i];
    if (entry.mappedBytes == mappedBytes && entry.contents == contents) {
      base = entry.base;
      entry = pool.free[--pool.freeCount];
      break;
    }
  }
  if (base == nullptr) {
    void* mapped = MAP_FAILED;
    if (contents == BlockContents::Zeros) {
      mapped = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    } else {
      int fd = TemplateFile(pool, mappedBytes);
      if (fd >= 0) mapped = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    }
    if (mapped == MAP_FAILED) return nullptr;
    base = mapped;
  }
  pool.live[pool.liveCount++] = {base, mappedBytes, contents};
  return base;
}

// Takes a mapped block out of the live table and keeps it, its pages discarded, or unmaps it.
// Discarding the pages of a private mapping brings back zeros or the template's bytes. False when
// `block` is not a mapped block.
bool GiveBackMapped(void* block) {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  for (int i = pool.liveCount - 1; i >= 0; --i) {
    if (pool.live[i].base != block) continue;
    const FreeBlock entry = pool.live[i];
    pool.live[i] = pool.live[--pool.liveCount];
    if (pool.freeCount < POOL_CAPACITY && madvise(entry.base, entry.mappedBytes, MADV_DONTNEED) == 0) {
      pool.free[pool.freeCount++] = entry;
    } else {
      munmap(entry.base, entry.mappedBytes);
    }
    return true;
  }
  return false;
}

}  // namespace

namespace record_storage {

void* Allocate(size_t bytes) {
  if (scope.armed && bytes == scope.bytes && bytes >= LARGE_BLOCK) {
    scope.armed = false;
    const size_t page = PageSize();
    const size_t mappedBytes = (bytes + page - 1) / page * page;
    if (void* base = TakeMapped(mappedBytes, scope.contents)) {
      scope.taken = true;
      return base;
    }
  }
  if (bytes > static_cast<size_t>(-1) - sizeof(HeapHeader)) throw std::bad_alloc();
  void* raw = std::calloc(1, sizeof(HeapHeader) + bytes);
  if (raw == nullptr) throw std::bad_alloc();
  auto* header = static_cast<HeapHeader*>(raw);
  header->bytes = bytes;
  return header + 1;
}

void Free(void* block, size_t bytes) {
  if (block == nullptr) return;
  // Only blocks of a prefilled size can be mapped ones.
  if (bytes >= LARGE_BLOCK && GiveBackMapped(block)) return;
  std::free(static_cast<HeapHeader*>(block) - 1);
}

}  // namespace record_storage

PrefilledScope::PrefilledScope(BlockContents contents, size_t bytes) {
  scope.armed = true;
  scope.contents = contents;
  scope.bytes = bytes;
  scope.taken = false;
}

PrefilledScope::~PrefilledScope() {
  scope.armed = false;
  scope.taken = false;
}

bool PrefilledScope::Taken() const { return scope.taken; }

}  // namespace kq
