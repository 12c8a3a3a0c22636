#include "base/node_pool.hpp"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <sys/mman.h>
#include <vector>

namespace quorlin {

namespace {

constexpr std::size_t granule = 16;
constexpr std::size_t classes = nodePoolLargest / granule;
constexpr std::size_t chunkBytes = std::size_t{1} << 20;

// Blocks are carved from a chunk front to back, so every page of a fresh chunk is written soon.
// Asking the kernel for its pages in one call costs about half of taking one page fault per page
// (measured on the virtual machines we run on, where each fault is a trap to the hypervisor).
// Kernels without MADV_POPULATE_WRITE refuse the call; the pages then come by faults as before.
void prefault(void* chunk, std::size_t bytes) noexcept {
  constexpr int populateWrite = 23; // MADV_POPULATE_WRITE (Linux 5.14)
  const std::size_t page = 4096;
  const auto begin = (reinterpret_cast<std::uintptr_t>(chunk) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(chunk) + bytes) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, populateWrite);
}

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

struct Batch {
  FreeBlock* head;
  std::size_t count;
};

std::mutex depotMutex;
std::vector<Batch>& depot(std::size_t k) {
  static auto* all = new std::vector<Batch>[classes];
  return all[k];
}

struct ThreadPool {
  FreeBlock* free[classes] = {};
  std::size_t count[classes] = {};
  char* next = nullptr;
  char* end = nullptr;

  void* carve(std::size_t size) {
    if (static_cast<std::size_t>(end - next) < size) {
      void* chunk = ::operator new (chunkBytes, std::align_val_t{granule});
      prefault(chunk, chunkBytes);
      {
        std::lock_guard<std::mutex> lock(chunksMutex);
        chunks().push_back(chunk);
      }
      next = static_cast<char*>(chunk);
      end = next + chunkBytes;
    }
    void* p = next;
    next += size;
    return p;
  }

  // Takes a batch of the class from the depot, if there is one.
  bool refill(std::size_t k) {
    std::lock_guard<std::mutex> lock(depotMutex);
    std::vector<Batch>& d = depot(k);
    if (d.empty()) return false;
    free[k] = d.back().head;
    count[k] = d.back().count;
    d.pop_back();
    return true;
  }

  // Hands the class's list to the depot once it holds two batches' worth, keeping one.
  void spill(std::size_t k) {
    FreeBlock* head = free[k];
    FreeBlock* last = head;
    for (std::size_t i = 1; i < batchSize; ++i)
      last = last->next;
    free[k] = last->next;
    last->next = nullptr;
    count[k] -= batchSize;
    std::lock_guard<std::mutex> lock(depotMutex);
    depot(k).push_back(Batch{head, batchSize});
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
