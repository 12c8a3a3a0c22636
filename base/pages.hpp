// Page population: making the pages of a fresh buffer resident before it is written.
//
// On the virtual machines we run on, every first touch of a page traps on its own, and that costs
// more than the writes themselves (200 MB of rules took 0.9 s written page by page, 0.45 s mapped
// first in one call). Pages already resident (memory the allocator reuses) cost next to nothing.
#pragma once

#include <cstddef>

namespace quorlin {

// Makes the whole pages inside [p, p + bytes) resident in one call where the kernel can;
// elsewhere the pages come by faults as before. Never changes the buffer's contents.
void populate_pages(const void* p, std::size_t bytes);

// The same for buffers worth it: below 64 pages a call costs about what the faults would.
inline void populate_large(const void* p, std::size_t bytes) {
  if (bytes >= 64 * 4096) populate_pages(p, bytes);
}

} // namespace quorlin
