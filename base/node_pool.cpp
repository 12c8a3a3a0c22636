#include "base/node_pool.hpp"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace quorlin {

namespace {

constexpr std::size_t granule = 16;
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

struct ThreadPool {
  FreeBlock* free[classes] = {};
  char* next = nullptr;
  char* end = nullptr;

  void* carve(std::size_t size) {
    if (static_cast<std::size_t>(end - next) < size) {
      void* chunk = ::operator new(chunkBytes, std::align_val_t{granule});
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
};

thread_local ThreadPool pool;

std::size_t classOf(std::size_t bytes) { return (bytes + granule - 1) / granule - 1; }

} // namespace

void* poolAllocate(std::size_t bytes) {
  const std::size_t k = classOf(bytes);
  if (FreeBlock* b = pool.free[k]) {
    pool.free[k] = b->next;
    return b;
  }
  return pool.carve((k + 1) * granule);
}

void poolDeallocate(void* p, std::size_t bytes) noexcept {
  const std::size_t k = classOf(bytes);
  auto* b = static_cast<FreeBlock*>(p);
  b->next = pool.free[k];
  pool.free[k] = b;
}

} // namespace quorlin
