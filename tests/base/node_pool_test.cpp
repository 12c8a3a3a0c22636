// The small-block pool: blocks are reused within a thread and across threads, so a program that
// builds values on one thread and drops them on another does not grow without bound.
#include "base/node_pool.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

struct Block {
  char bytes[48];
};

using Alloc = quorlin::NodeAllocator<Block>;

std::vector<Block*> take(std::size_t n) {
  Alloc a;
  std::vector<Block*> out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(a.allocate(1));
  return out;
}

void give(const std::vector<Block*>& blocks) {
  Alloc a;
  for (Block* b : blocks)
    a.deallocate(b, 1);
}

TEST(NodePool, BlocksAreDistinctAndReusedAcrossThreads) {
  if (!quorlin::nodePoolEnabled) GTEST_SKIP() << "the pool is off under the sanitizers";
  constexpr std::size_t n = 20000;
  std::vector<Block*> first;
  std::thread([&] { first = take(n); }).join();
  std::set<Block*> distinct(first.begin(), first.end());
  EXPECT_EQ(distinct.size(), n);
  // Freed here, taken again on another thread: most blocks come back.
  give(first);
  std::vector<Block*> second;
  std::thread([&] { second = take(n); }).join();
  std::size_t reused = 0;
  for (Block* b : second)
    reused += distinct.count(b);
  EXPECT_GT(reused, n / 2);
  give(second);
}

} // namespace
