// Interned vectors against a map: ids in the order first met, equal vectors one id, values that
// stay where they are while the table grows.
#include "checker/automata/dense/ids.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace quorlin::zep::test {
namespace {

TEST(VecIds, AgreesWithAMapThroughGrowth) {
  dense::Vec_ids ids;
  std::map<std::vector<std::uint32_t>, std::uint32_t> ref;
  std::vector<const std::vector<std::uint32_t>*> held;
  std::mt19937 gen(3);
  EXPECT_EQ(ids.find({}), dense::kNone);
  for (int step = 0; step < 20000; ++step) {
    // Short vectors over few numbers repeat often; the empty vector is one of them.
    std::vector<std::uint32_t> v(gen() % 4);
    for (std::uint32_t& x : v)
      x = gen() % 12;
    const auto it = ref.find(v);
    if (step % 3 == 0) {
      ASSERT_EQ(ids.find(v), it == ref.end() ? dense::kNone : it->second);
      continue;
    }
    const auto [id, fresh] = step % 3 == 1 ? ids.insert(v) : std::pair{ids.intern(v), false};
    if (it == ref.end()) {
      ASSERT_EQ(id, ref.size());
      ref.emplace(v, id);
      held.push_back(&ids.value(id));
    } else {
      ASSERT_EQ(id, it->second);
      ASSERT_FALSE(fresh);
    }
  }
  ASSERT_EQ(ids.size(), ref.size());
  for (const auto& [v, id] : ref) {
    EXPECT_EQ(ids.value(id), v);
    EXPECT_EQ(held[id], &ids.value(id));
  }
}

} // namespace
} // namespace quorlin::zep::test
