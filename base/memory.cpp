#include "base/memory.hpp"
#include "base/sanitizer.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>

#if !defined(QUORLIN_ADDRESS_SANITIZER) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/resource.h>
#define QUORLIN_GLIBC_POLICY 1
#endif

namespace quorlin {
namespace {

std::atomic<bool> applied{false};

#if defined(QUORLIN_GLIBC_POLICY)
// The heap grows by at least this much beyond each request: few system calls, and room for the
// next large temporaries. Untouched pages cost address space only, but under a limit on the
// address space they count: there the pad is a sixteenth of the limit (4 MB under 64 MB), so
// that a small limit makes the heap grow in smaller steps instead of failing its first one.
constexpr std::size_t max_top_pad = std::size_t{64} << 20;

int top_pad() noexcept {
  rlimit limit{};
  std::size_t pad = max_top_pad;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    pad = std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 16), 128 << 10,
                                  max_top_pad);
  return static_cast<int>(pad);
}

void set_parameters() noexcept {
  // No mapping per block: a threshold of 0 for M_MMAP_MAX stops mmap for chunks altogether
  // (the heap falls back to mapped regions by itself only if it cannot grow).
  mallopt(M_MMAP_MAX, 0);
  // Setting the threshold also turns off its sliding adjustment.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, -1); // never give the top of the heap back (the largest value)
  mallopt(M_TOP_PAD, top_pad());
  mallopt(M_ARENA_MAX, 1);
}
#endif

} // namespace

void apply_memory_policy() noexcept {
#if defined(QUORLIN_GLIBC_POLICY)
  if (applied.load(std::memory_order_acquire)) return;
  static std::once_flag once;
  std::call_once(once, [] {
    set_parameters();
    applied.store(true, std::memory_order_release);
  });
#endif
}

} // namespace quorlin

// Applied while the executable starts. This object is kept in every executable that links
// quorlin_base, referenced or not, through the anchor below (the library's link options name it
// as an undefined symbol, which makes the linker take this member of the archive).
extern "C" {
extern const int quorlin_memory_policy_anchor;
const int quorlin_memory_policy_anchor = 0;
}

namespace {
struct Apply_at_start {
  Apply_at_start() noexcept { quorlin::apply_memory_policy(); }
};
[[maybe_unused]] const Apply_at_start apply_at_start;
} // namespace
