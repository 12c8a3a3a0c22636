/*
 * Checks that set work inside a WorkBudgetScope throws WorkBudgetExceeded once the budget is
 * spent, and runs freely outside one.
 */
#include "base/fatal.hpp"
#include "base/fset.hpp"
#include "base/work_budget.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <vector>

namespace quorlin {
namespace {

// Filling through reverse iterators gives n-1 down to 0, so the set is built from descending
// input.
FSet<int> range(int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  std::iota(v.rbegin(), v.rend(), 0);
  return fset_of_list(std::move(v));
}

TEST(WorkBudget, UnsetNeverStops) { EXPECT_EQ(range(100000).elements().size(), 100000u); }

TEST(WorkBudget, SpentBudgetStopsSetConstructionAndPassesTheFatalHandler) {
  std::ostringstream err;
  {
    WorkBudgetScope budget(1000);
    // This set must fit in 1000; the 600-element one must then run out in the same scope.
    EXPECT_EQ(range(500).elements().size(), 500u);
    // Neither the fatal-error handler nor a handler of std::exception takes it.
    EXPECT_THROW(
        run_guarded(err, "quorlin", [] { return static_cast<int>(range(600).elements().size()); }),
        WorkBudgetExceeded);
  }
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(range(600).elements().size(), 600u); // the scope has ended
}

TEST(WorkBudget, InsertionInPlaceIsCharged) {
  WorkBudgetScope budget(100);
  FSet<int> s;
  // Each pass moves s into insert, and 1000 insertions must overrun 100.
  EXPECT_THROW(for (int i = 0; i < 1000; ++i) s = insert(i, std::move(s)), WorkBudgetExceeded);
}

} // namespace
} // namespace quorlin
