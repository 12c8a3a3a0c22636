// A valid input too large for the memory the run may use ends with the fatal error "out of
// memory" and status 1, not with a signal.
#include "base/memory_limit.hpp"
#include "base/sanitizer.hpp"
#include "driver/driver.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace quorlin {
namespace {

// The process's address space in bytes (VmSize), 0 if unknown.
std::uint64_t addressSpace() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  unsigned long long kb = 0;
  char line[256];
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "VmSize: %llu kB", &kb) == 1) break;
  std::fclose(f);
  return static_cast<std::uint64_t>(kb) * 1024;
}

int run(const std::string& trs, std::ostringstream& out, std::ostringstream& err) {
  const char* cert = "(0 (rr1 (nf (0)) 0) (rr1 (nf (0)) 0) (size 3 2 0))\n"
                     "(1 (exists 0) (exists (rr1 (nf (0)) 0)) (size 3 2 0))\n"
                     "(nonempty 1)\n";
  return driver::runTexts("quorlin", "yes", "exists x (NF(x))", {"c.cert", cert}, {{"r.trs", trs}},
                          out, err);
}

TEST(OutOfMemory, HugeValidRewriteSystemIsAFatalError) {
  if (addressSanitized) GTEST_SKIP() << "sanitizer builds keep no address-space cap";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::ostringstream out;
        std::ostringstream err;
        // A first run starts the worker thread and warms the heap; the cap then leaves 48 MB.
        if (run("(RULES a -> b)", out, err) != 0 || out.str() != "Certified\n") std::_Exit(3);
        std::string big = "(RULES ";
        for (int i = 0; i < 400000; ++i)
          big += "a -> b\n";
        big += ")";
        rlimit cap{};
        getrlimit(RLIMIT_AS, &cap);
        cap.rlim_cur = addressSpace() + (std::uint64_t{48} << 20);
        if (addressSpace() == 0 || setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(4);
        out.str("");
        int status = run(big, out, err);
        std::_Exit(status == 1 && out.str().empty() && err.str() == "quorlin: out of memory\n" ? 0
                                                                                               : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace quorlin
