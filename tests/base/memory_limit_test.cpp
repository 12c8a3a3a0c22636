#include "base/fatal.hpp"
#include "base/memory_limit.hpp"
#include "base/sanitizer.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <sstream>

namespace quorlin {
namespace {

// In a child process: cap the address space, then ask for more than the cap. The allocation
// fails with std::bad_alloc, which the top level reports; nothing is killed.
TEST(MemoryLimit, AllocationBeyondTheCapIsAReportedFatalError) {
  if (addressSanitized) GTEST_SKIP() << "sanitizer builds keep no address-space cap";
  EXPECT_EXIT(
      {
        std::uint64_t limit = cap_address_space();
        rlimit now{};
        if (limit == 0 || getrlimit(RLIMIT_AS, &now) != 0 || now.rlim_cur != limit) std::_Exit(3);
        std::ostringstream err;
        int status = run_guarded(err, "quorlin", [limit] {
          auto block = std::make_unique<char[]>(static_cast<std::size_t>(limit));
          block[0] = 1;
          return block[0] == 1 ? 0 : 2;
        });
        std::_Exit(status == 1 && err.str() == "quorlin: out of memory\n" ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

// A lower limit set from outside stays in force.
TEST(MemoryLimit, KeepsALowerLimit) {
  if (addressSanitized) GTEST_SKIP() << "sanitizer builds keep no address-space cap";
  EXPECT_EXIT(
      {
        rlimit low{};
        getrlimit(RLIMIT_AS, &low);
        low.rlim_cur = std::uint64_t{1} << 30;
        if (setrlimit(RLIMIT_AS, &low) != 0) std::_Exit(3);
        std::_Exit(cap_address_space() == (std::uint64_t{1} << 30) ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace quorlin
