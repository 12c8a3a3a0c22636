/*
 * Asks the kernel through madvise to fault in a buffer's pages for writing, ignoring failure.
 */
#include "base/pages.hpp"

#include <cstdint>
#include <sys/mman.h>

namespace quorlin {

void populate_pages([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  constexpr std::uintptr_t page = 4096;
  // Rounds inward: address 5000 with 10000 bytes gives 8192 to 12288.
  const auto first = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
  const auto last = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(page - 1);
  if (first < last)
    (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

} // namespace quorlin
