#include "base/node_pool.hpp"

#include "base/pages.hpp"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace quorlin {

namespace {

// Blocks are multiples of 8 bytes, 8-aligned: model nodes of 56 bytes (a 40-byte node behind
// shared_ptr's 16-byte count block) would otherwise take 64.
constexpr std::size_t granule = nodePoolGranule;
constexpr std::size_t classes = nodePoolLargest / granule;
constexpr std::size_t chunkBytes = std::size_t{1} << 20;

struct FreeBlock {
  FreeBlock* next;
};

// Every chunk ever taken, so that they stay reachable (leak checkers) for the whole run.
std::mutex chunksMutex;
std::vector<void*>& chunks() {
  static std::vector<void*>* all = new std::vector<void*>();
  return *all;
}

// Freed blocks travel between threads in batches: a thread keeps up to `batchSize` free blocks
// of a class for itself and hands every further full batch to the depot, where any thread takes
// them when its own list runs dry. So blocks freed on one thread (nodes built by the parser's
// worker and dropped by its caller) are reused by another, with one lock per batch.
constexpr std::size_t batchSize = 2048;

// The depot of a class: its batches chained into one list (the last block of a batch points to
// the next batch's first), so handing a batch over allocates nothing. Freeing must never
// allocate: it runs while a failed allocation unwinds.
struct Depot {
  FreeBlock* head = nullptr;
  std::size_t batches = 0;
};

std::mutex depotMutex;
Depot& depot(std::size_t k) {
  static Depot all[classes];
  return all[k];
}

struct ThreadPool {
  FreeBlock* free[classes] = {};
  std::size_t count[classes] = {};
  char* next = nullptr;
  char* end = nullptr;

  void* carve(std::size_t size) {
    if (static_cast<std::size_t>(end - next) < size) {
      void* chunk = ::operator new (chunkBytes, std::align_val_t{16});
      {
        std::lock_guard<std::mutex> lock(chunksMutex);
        chunks().push_back(chunk);
      }
      next = static_cast<char*>(chunk);
      end = next + chunkBytes;
      // Every block of a chunk is written soon (nodes are carved in order).
      populate_pages(next, static_cast<std::size_t>(end - next));
    }
    void* p = next;
    next += size;
    return p;
  }

  // Takes a batch of the class from the depot, if there is one.
  bool refill(std::size_t k) {
    std::lock_guard<std::mutex> lock(depotMutex);
    Depot& d = depot(k);
    if (d.batches == 0) return false;
    FreeBlock* head = d.head;
    FreeBlock* last = head;
    for (std::size_t i = 1; i < batchSize; ++i)
      last = last->next;
    d.head = last->next;
    --d.batches;
    last->next = nullptr;
    free[k] = head;
    count[k] = batchSize;
    return true;
  }

  // Hands the class's list to the depot once it holds two batches' worth, keeping one.
  void spill(std::size_t k) noexcept {
    FreeBlock* head = free[k];
    FreeBlock* last = head;
    for (std::size_t i = 1; i < batchSize; ++i)
      last = last->next;
    free[k] = last->next;
    count[k] -= batchSize;
    std::lock_guard<std::mutex> lock(depotMutex);
    Depot& d = depot(k);
    last->next = d.head;
    d.head = head;
    ++d.batches;
  }
};

thread_local ThreadPool pool;

std::size_t classOf(std::size_t bytes) { return (bytes + granule - 1) / granule - 1; }

} // namespace

void* poolAllocate(std::size_t bytes) {
  const std::size_t k = classOf(bytes);
  if (pool.free[k] == nullptr && !pool.refill(k)) return pool.carve((k + 1) * granule);
  FreeBlock* b = pool.free[k];
  pool.free[k] = b->next;
  --pool.count[k];
  return b;
}

void poolDeallocate(void* p, std::size_t bytes) noexcept {
  const std::size_t k = classOf(bytes);
  auto* b = static_cast<FreeBlock*>(p);
  b->next = pool.free[k];
  pool.free[k] = b;
  if (++pool.count[k] >= 2 * batchSize) pool.spill(k);
}

} // namespace quorlin
