// The parser's worker thread: its stack is sized for the text, and it allocates from the program's
// main heap, like every thread under the memory policy (its arena used to be separate and cold).
#include "base/sanitizer.hpp"
#include "platform/parsing/parser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>

namespace {

// A small text gets a small stack, a deeper one more, up to the ceiling; the nesting limit caps
// what a long text may need.
TEST(ParserWorkerStack, SizedForTheText) {
  using namespace quorlin::parsing;
  EXPECT_EQ(stackForNesting(0, defaultNestingLimit), baseWorkerStack);
  EXPECT_EQ(stackForNesting(100, defaultNestingLimit), baseWorkerStack * 2);
  std::size_t previous = 0;
  for (std::size_t bytes : {0, 1000, 10000, 100000, 1000000}) {
    std::size_t s = stackForNesting(bytes, 1 << 20);
    EXPECT_GE(s, std::min(maxWorkerStack, baseWorkerStack + bytes * stackPerLevel));
    EXPECT_GE(s, previous);
    EXPECT_LE(s, maxWorkerStack);
    previous = s;
  }
  EXPECT_EQ(stackForNesting(std::size_t{1} << 40, std::size_t{1} << 40), maxWorkerStack);
  EXPECT_EQ(stackForNesting(std::size_t{1} << 40, 100), stackForNesting(100, 100));
  // A run needing a larger stack than the worker has gets one, and deep nesting then reads.
  std::size_t depth = 0;
  runWithStack(stackForNesting(20000, 20000), [&] {
    std::function<void(std::size_t)> down = [&](std::size_t n) {
      volatile char frame[1024];
      frame[0] = 0;
      if (n > 0) down(n - 1);
      depth = std::max(depth, n + frame[0]);
    };
    down(20000);
  });
  EXPECT_EQ(depth, 20000u);
}

} // namespace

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
