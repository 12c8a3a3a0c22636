#include "base/fatal.hpp"
#include "base/memory_limit.hpp"
#include "base/sanitizer.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quorlin {
namespace {

using memory_limit::address_space_cap;
using memory_limit::available_memory;
using memory_limit::cgroup_limit;
using memory_limit::cgroup_limit_files;

constexpr std::uint64_t KiB = 1024, MiB = KiB << 10, GiB = MiB << 10;

TEST(MemoryLimit, AvailableMemoryIsMemAvailablePlusSwapFree) {
  const char* meminfo = "MemTotal:       24682076 kB\n"
                        "MemFree:         1000000 kB\n"
                        "MemAvailable:   22408588 kB\n"
                        "SwapTotal:       2097148 kB\n"
                        "SwapFree:        1048576 kB\n";
  EXPECT_EQ(available_memory(meminfo), (22408588 + 1048576) * KiB);
  // SwapFree before MemAvailable, no final newline.
  EXPECT_EQ(available_memory("SwapFree: 0 kB\nMemAvailable: 4 kB"), 4 * KiB);
  // A kernel without MemAvailable, a missing SwapFree, or figures that are not numbers of kB.
  for (const char* text :
       {"MemFree: 10 kB\nSwapFree: 0 kB\n", "MemAvailable: 10 kB\n",
        "MemAvailable: x kB\nSwapFree: 0 kB\n", "MemAvailable: 10 MB\nSwapFree: 0 kB\n",
        "MemAvailable: 99999999999999999999 kB\nSwapFree: 0 kB\n", ""})
    EXPECT_EQ(available_memory(text), std::nullopt) << text;
}

TEST(MemoryLimit, CgroupLimitTexts) {
  EXPECT_EQ(cgroup_limit("536870912\n"), 512 * MiB);
  EXPECT_EQ(cgroup_limit("1073741824"), GiB);
  // "max" (v2), v1's "no limit" (the largest page-aligned 63-bit number) and an exbibyte or more.
  for (const char* text : {"max\n", "9223372036854771712\n", "1152921504606846976\n",
                           "18446744073709551615\n", "", "12x\n", "-1\n"})
    EXPECT_EQ(cgroup_limit(text), std::nullopt) << text;
}

// The limit files of the process's cgroup and of each above it, under the mount point of each
// hierarchy, for a v2-only system, a hybrid one and a container that mounts a subtree.
TEST(MemoryLimit, CgroupLimitFilesFollowTheProcessCgroup) {
  struct Case {
    std::string self;
    std::string mounts;
    std::vector<std::string> files;
  };
  const std::string v2Mount = "29 23 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 "
                              "rw,nsdelegate\n";
  const std::string v1Mounts =
      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "32 31 0:29 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
      "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
      "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
  const std::vector<Case> cases = {
      {"0::/user.slice/run-1.scope\n",
       v2Mount,
       {"/sys/fs/cgroup/user.slice/run-1.scope/memory.max", "/sys/fs/cgroup/user.slice/memory.max",
        "/sys/fs/cgroup/memory.max"}},
      {"0::/\n", v2Mount, {"/sys/fs/cgroup/memory.max"}},
      {"4:memory:/jobs/a\n1:cpu:/\n0::/\n",
       v1Mounts,
       {"/sys/fs/cgroup/memory/jobs/a/memory.limit_in_bytes",
        "/sys/fs/cgroup/memory/jobs/memory.limit_in_bytes",
        "/sys/fs/cgroup/memory/memory.limit_in_bytes", "/sys/fs/cgroup/unified/memory.max"}},
      // Controllers joined in one hierarchy; a mount point with a space (octal escape).
      {"3:cpu,memory:/x\n",
       "35 31 0:32 / /c\\040g rw - cgroup cgroup rw,cpu,memory\n",
       {"/c g/x/memory.limit_in_bytes", "/c g/memory.limit_in_bytes"}},
      // A container that mounts its own subtree: the part of the path below the mount's root.
      {"0::/docker/abc/inner\n",
       "29 23 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {"/sys/fs/cgroup/inner/memory.max", "/sys/fs/cgroup/memory.max"}},
      // A mount of another subtree does not reach the process's cgroup; no memory hierarchy.
      {"0::/a\n", "29 23 0:26 /b /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", {}},
      {"1:cpu:/a\n", v1Mounts, {}},
      {"garbage\n", v2Mount, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cgroup_limit_files(c.self, c.mounts), c.files) << c.self;
}

TEST(MemoryLimit, CapLeavesAQuarterAndKeepsLowerLimits) {
  const std::uint64_t none = 0;
  // Three quarters of what the machine can give, or of a smaller cgroup limit.
  EXPECT_EQ(address_space_cap(16 * GiB, std::nullopt, none, none), 12 * GiB);
  EXPECT_EQ(address_space_cap(16 * GiB, 512 * MiB, none, none), 384 * MiB);
  EXPECT_EQ(address_space_cap(std::nullopt, 512 * MiB, none, none), 384 * MiB);
  EXPECT_EQ(address_space_cap(GiB, 8 * GiB, none, none), 768 * MiB);
  // A lower limit from outside stays; a higher one is lowered; the hard limit is never passed.
  EXPECT_EQ(address_space_cap(16 * GiB, std::nullopt, 3 * GiB, none), 3 * GiB);
  EXPECT_EQ(address_space_cap(16 * GiB, std::nullopt, 20 * GiB, 20 * GiB), 12 * GiB);
  EXPECT_EQ(address_space_cap(16 * GiB, std::nullopt, none, 4 * GiB), 4 * GiB);
  // Nothing known: nothing to set, or the limit in force.
  EXPECT_EQ(address_space_cap(std::nullopt, std::nullopt, none, none), none);
  EXPECT_EQ(address_space_cap(std::nullopt, std::nullopt, 2 * GiB, none), 2 * GiB);
  // No overflow at the top of the range.
  EXPECT_EQ(address_space_cap(UINT64_MAX, std::nullopt, none, none), UINT64_MAX / 4 * 3 + 2);
}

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
