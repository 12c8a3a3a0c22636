#include "base/memory_limit.hpp"
#include "base/sanitizer.hpp"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace quorlin {
namespace {

// MemAvailable plus SwapFree from /proc/meminfo, in bytes; 0 when they cannot be read.
[[maybe_unused]] std::uint64_t availableMemory() noexcept {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (f == nullptr) return 0;
  std::uint64_t total = 0;
  int found = 0;
  char line[256];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    unsigned long long kb = 0;
    if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1 ||
        std::sscanf(line, "SwapFree: %llu kB", &kb) == 1) {
      total += static_cast<std::uint64_t>(kb) * 1024;
      ++found;
    }
  }
  std::fclose(f);
  return found == 2 ? total : 0;
}

} // namespace

std::uint64_t cap_address_space() noexcept {
  rlimit current{};
  if (getrlimit(RLIMIT_AS, &current) != 0) return 0;
  std::uint64_t limit = current.rlim_cur == RLIM_INFINITY ? 0 : current.rlim_cur;
#if !defined(QUORLIN_ADDRESS_SANITIZER)
  std::uint64_t available = availableMemory();
  if (available != 0 && (limit == 0 || available < limit) &&
      (current.rlim_max == RLIM_INFINITY || available <= current.rlim_max)) {
    rlimit capped = current;
    capped.rlim_cur = static_cast<rlim_t>(available);
    if (setrlimit(RLIMIT_AS, &capped) == 0) limit = available;
  }
#endif
  return limit;
}

} // namespace quorlin
