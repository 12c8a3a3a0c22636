// The parser's large-stack worker thread allocates from the program's main heap, like every
// thread under the memory policy (its arena used to be separate and cold).
#include "base/sanitizer.hpp"
#include "platform/parsing/parser.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

#if !defined(QUORLIN_ADDRESS_SANITIZER) && defined(__GLIBC__)
#include <malloc.h>

namespace {

TEST(ParserWorkerMemory, AllocatesFromTheMainArena) {
  // mallinfo2 reports the main arena only.
  constexpr std::size_t block = 256 * 1024;
  for (int run = 0; run < 2; ++run) { // the worker is made on the first run and kept
    std::size_t grew = 0;
    void* p = nullptr;
    quorlin::parsing::runWithLargeStack([&] {
      const auto before = mallinfo2();
      p = std::malloc(block);
      grew = mallinfo2().uordblks - before.uordblks;
    });
    std::free(p);
    EXPECT_GE(grew, block) << "run " << run;
  }
}

} // namespace

#else

TEST(ParserWorkerMemory, SanitizerBuildKeepsItsOwnAllocator) {
  GTEST_SKIP() << "the sanitizers' allocator is left as it is";
}

#endif
