// The memory policy is in force in an executable that links quorlin_base but never calls it.
// This file deliberately uses no name from base/memory.hpp: the policy must come from the
// library's start-up object alone. The checks observe the C library's allocator directly.
#include "base/sanitizer.hpp"
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>

#if !defined(QUORLIN_ADDRESS_SANITIZER) && defined(__GLIBC__)
#include <malloc.h>

namespace {

// A block far above the C library's largest mmap threshold (32 MB).
constexpr std::size_t big = std::size_t{64} * 1024 * 1024;

TEST(MemoryPolicy, LargeBlocksComeFromTheHeapAndStayThere) {
  const auto before = mallinfo2();
  void* p = std::malloc(big);
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, big);
  const auto held = mallinfo2();
  EXPECT_EQ(held.hblks, before.hblks) << "a large block was mapped on its own";
  EXPECT_GE(held.uordblks, before.uordblks + big);
  std::free(p);
  const auto after = mallinfo2();
  EXPECT_GE(after.arena, held.arena) << "the heap was trimmed after a free";
  // The next large block reuses the same memory.
  void* q = std::malloc(big);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(mallinfo2().arena, after.arena);
  std::free(q);
}

TEST(MemoryPolicy, OtherThreadsShareTheMainArena) {
  // mallinfo2 reports the main arena only: a block allocated by a new thread shows there only
  // when the thread has no arena of its own.
  constexpr std::size_t block = 256 * 1024; // above the per-thread cache, below any threshold
  std::size_t grew = 0;
  void* p = nullptr;
  std::thread t([&] {
    const auto before = mallinfo2();
    p = std::malloc(block);
    grew = mallinfo2().uordblks - before.uordblks;
  });
  t.join();
  std::free(p);
  EXPECT_GE(grew, block);
}

} // namespace

#else

TEST(MemoryPolicy, SanitizerBuildKeepsItsOwnAllocator) {
  GTEST_SKIP() << "the sanitizers' allocator is left as it is";
}

#endif
