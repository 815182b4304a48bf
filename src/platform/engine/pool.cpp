#include "platform/engine/pool.h"

#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ZV_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_POOL_ASAN 1
#endif
#endif
#if defined(ZV_POOL_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace zv::detail {

namespace {

constexpr std::size_t kLine = 64;
constexpr std::size_t kSlabBytes = 64 * 1024;
// Larger blocks come from the general heap: nothing the engine makes per object is this big.
constexpr std::size_t kMaxBlock = 1024;
constexpr std::size_t kClasses = kMaxBlock / kLine;

inline void Poison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#if defined(ZV_POOL_ASAN)
  ASAN_POISON_MEMORY_REGION(p, n);
#endif
}
inline void Unpoison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#if defined(ZV_POOL_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}

// Every block is a whole number of cache lines and starts on one.
constexpr std::size_t BlockSize(std::size_t bytes) { return bytes == 0 ? kLine : (bytes + kLine - 1) / kLine * kLine; }

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::mutex mutex;
  FreeBlock* free[kClasses] = {};
  // Blocks of every class are cut one after another from the current slab, so what is made together
  // lies together whatever its size.
  char* next = nullptr;
  char* end = nullptr;
  std::size_t slabBytes = 0;
  std::size_t live = 0;
};

// Never destroyed: objects may still be freed while static storage goes away at exit.
Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

}  // namespace

void* PoolAllocate(std::size_t bytes) {
  const std::size_t size = BlockSize(bytes);
  if (size > kMaxBlock) return ::operator new(bytes);
  const std::size_t cls = size / kLine - 1;
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  void* out;
  if (FreeBlock* b = pool.free[cls]) {
    pool.free[cls] = b->next;
    out = b;
  } else {
    if (static_cast<std::size_t>(pool.end - pool.next) < size) {
      // The rest of the old slab (less than one block) is left unused.
      pool.next = static_cast<char*>(::operator new(kSlabBytes, std::align_val_t{kLine}));
      pool.end = pool.next + kSlabBytes;
      pool.slabBytes += kSlabBytes;
      Poison(pool.next, kSlabBytes);
    }
    out = pool.next;
    pool.next += size;
  }
  Unpoison(out, size);
  ++pool.live;
  return out;
}

void PoolFree(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  const std::size_t size = BlockSize(bytes);
  if (size > kMaxBlock) {
    ::operator delete(p);
    return;
  }
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  --pool.live;
#if defined(ZV_POOL_ASAN)
  Poison(p, size);  // never handed out again: a late use of it is reported
#else
  FreeBlock*& head = pool.free[size / kLine - 1];
  head = ::new (p) FreeBlock{head};
#endif
}

PoolStats PoolStatistics() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  return PoolStats{pool.slabBytes, pool.live};
}

bool PoolReusesBlocks() {
#if defined(ZV_POOL_ASAN)
  return false;
#else
  return true;
#endif
}

}  // namespace zv::detail
