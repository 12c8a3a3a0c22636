// Storage for small shared nodes (model values, terms): small blocks carved from large chunks,
// by size class, with a free list per class and thread.
//
// A certificate of 10^5 steps holds about a million nodes of 56 to 64 bytes; taken one by one
// from the C library's allocator, each costs a header and a search of its bins. Here a node
// costs a pointer bump or a free-list pop, and no header. Blocks freed on one thread go to that
// thread's free list and, in batches, to a shared depot that every thread draws on (a node
// built by the parser's worker thread is often dropped by the caller's thread); chunks are never
// given back, so the memory a program once used for nodes stays ready for nodes. Sanitizer builds
// take every block from `operator new`, so that the sanitizers see each node.
#pragma once

#include "base/sanitizer.hpp"
#include <cstddef>
#include <new>

namespace quorlin {

inline constexpr bool nodePoolEnabled = !addressSanitized;

// Blocks of up to this many bytes come from the pool (larger ones from `operator new`), in size
// classes of `nodePoolGranule` bytes, aligned to the granule (types aligned more strictly come
// from `operator new` too).
inline constexpr std::size_t nodePoolLargest = 256;
inline constexpr std::size_t nodePoolGranule = 8;

void* poolAllocate(std::size_t bytes);
void poolDeallocate(void* p, std::size_t bytes) noexcept;

// A stateless allocator over the pool, for std::allocate_shared.
template <class T>
struct NodeAllocator {
  using value_type = T;

  NodeAllocator() noexcept = default;
  template <class U>
  NodeAllocator(const NodeAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (!nodePoolEnabled || bytes > nodePoolLargest || alignof(T) > nodePoolGranule)
      return static_cast<T*>(::operator new(bytes));
    return static_cast<T*>(poolAllocate(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (!nodePoolEnabled || bytes > nodePoolLargest || alignof(T) > nodePoolGranule)
      ::operator delete(p);
    else
      poolDeallocate(p, bytes);
  }

  template <class U>
  bool operator==(const NodeAllocator<U>&) const noexcept {
    return true;
  }
};

} // namespace quorlin
