/*
 * Checks the search for reachable states in tree automata, and the pieces around it, on small
 * hand-built examples. Automata are written with plain ints through the shared helpers, turned
 * into sets of rules and epsilon pairs, and the computed state sets are compared as sets, so order
 * counts only where the depth-first search records it. Two large inputs run the search to depths
 * where one call frame per state would be costly. The remaining cases cover emptiness, which
 * weighs final states against reachable ones, and the numbering of states.
 */
#include "checker/automata/reach_named.hpp"

#include "tests/checker/automata/term_run.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorlin::zep::test {
namespace {

TEST(TaStates, CollectsRuleAndEpsilonStatesOnly) {
  EXPECT_TRUE(ta_states(rules({}), eps({})).empty());
  // A pair from a state to itself still counts as a mention, even with no rules.
  EXPECT_EQ(ta_states(rules({}), eps({{3, 3}})), nats({3}));
  EXPECT_EQ(ta_states(rules({rule("c", {}, 4)}), eps({})), nats({4}));
  EXPECT_EQ(ta_states(rules({rule("f", {1, 2}, 3)}), eps({{7, 8}})), nats({1, 2, 3, 7, 8}));
  // A final state that nothing mentions is not a state of the automaton.
  Reg<Nat, Symbol> r = reg({9}, {rule("a", {}, 1)});
  EXPECT_FALSE(ta_states(r.ta).contains(Nat(9)));
}

struct Reach_case {
  std::string name;
  std::vector<NRule> rs;
  std::vector<std::pair<int, int>> ps;
  std::vector<int> expected;
};

TEST(TaReachableStates, LeastSetClosedUnderRulesAndEpsilonPairs) {
  // A rule yields its target only once all its argument states are in the set. In the blocked case
  // a gives 1 and f(1) gives 2, but g(2, 3) waits for 3, which no rule produces, so 4 stays out.
  // The cycle f(2) -> 2 needs 2 before it can give 2, so the least set is empty.
  const std::vector<Reach_case> cases = {
      {"no rules", {}, {{1, 2}}, {}},
      {"blocked by an unreached argument",
       {rule("a", {}, 1), rule("f", {1}, 2), rule("g", {2, 3}, 4)},
       {},
       {1, 2}},
      {"all arguments reached",
       {rule("a", {}, 1), rule("f", {1}, 2), rule("g", {2, 3}, 4), rule("b", {}, 3)},
       {},
       {1, 2, 3, 4}},
      {"second argument entered later",
       {rule("a", {}, 1), rule("b", {}, 3), rule("g", {1, 3}, 4)},
       {},
       {1, 3, 4}},
      {"fires on the last argument entered",
       {rule("a", {}, 1), rule("b", {}, 2), rule("f", {1}, 3), rule("g", {3, 2}, 4)},
       {},
       {1, 2, 3, 4}},
      {"repeated argument state", {rule("a", {}, 1), rule("f", {1, 1}, 2)}, {}, {1, 2}},
      {"cycle without a constant", {rule("f", {2}, 2)}, {}, {}},
      {"epsilon pairs", {rule("a", {}, 1)}, {{1, 5}, {6, 7}, {1, 1}}, {1, 5}},
      {"epsilon after a rule",
       {rule("a", {}, 1), rule("b", {}, 2), rule("g", {1, 2}, 3)},
       {{3, 4}},
       {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ta_reachable_states(rules(c.rs), eps(c.ps)), nats(c.expected));
    EXPECT_EQ(ta_reachable_states(TA(rules(c.rs), eps(c.ps))), nats(c.expected));
  }
}

TEST(TaReachableStates, LongChainNeedsNoDeepStack) {
  std::vector<NRule> rs{rule("a", {}, 0)};
  const int n = 200000;
  // Each state is reached only through the one before it, so the search has to go 200000 states
  // deep.
  for (int i = 1; i < n; ++i)
    rs.push_back(rule("f", {i - 1}, i));
  FSet<Nat> r = ta_reachable_states(rules(rs), eps({}));
  EXPECT_EQ(r.size(), static_cast<std::size_t>(n));
}

TEST(ReachDfs, EntersEachStateOnceInPreOrder) {
  // Successors of x: x + 1 and x + 2 below 6, and x itself (already visited when searched).
  std::vector<int> entered;
  // The successor list ends with x itself, so the search must mark x before it walks the list, or
  // it would enter x again.
  auto succ = [&entered](const int& x, const Visited<int>& v) {
    EXPECT_FALSE(v.contains(x)); // the set handed over does not hold x yet
    entered.push_back(x);
    std::vector<int> ys;
    if (x + 1 < 6) ys.push_back(x + 1);
    if (x + 2 < 6) ys.push_back(x + 2);
    ys.push_back(x);
    return ys;
  };
  // The first successor is followed before the second: 0 leads to 1, 1 to 2, and so on up to 5.
  // The second 0 and the 3 in the start list are visited by then and add nothing.
  FSet<int> r = reach_dfs(std::vector<int>{0, 0, 3}, succ);
  EXPECT_EQ(r, (FSet<int>::from_list({0, 1, 2, 3, 4, 5})));
  EXPECT_EQ(entered, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(reach_dfs(std::vector<int>{}, succ).empty());
}

TEST(ReachDfs, DeepSearchRunsOnAnExplicitStack) {
  auto succ = [](const int& x, const Visited<int>&) {
    return x < 1000000 ? std::vector<int>{x + 1} : std::vector<int>{};
  };
  EXPECT_EQ(reach_dfs(std::vector<int>{0}, succ).size(), 1000001u);
}

TEST(Emptiness, FinalStatesAgainstReachableStates) {
  const std::vector<NRule> rs = {rule("a", {}, 1), rule("f", {1}, 2), rule("g", {2, 3}, 4)};
  EXPECT_TRUE(reg_language_empty(reg({}, rs)));
  // Only 1 and 2 are reachable, since g(2, 3) lacks 3. A final state 4 alone leaves the language
  // empty, while adding the reachable 2 is enough to make it non-empty.
  EXPECT_TRUE(reg_language_empty(reg({4}, rs)));
  EXPECT_FALSE(reg_language_empty(reg({2, 4}, rs)));
}

TEST(SetsOfStatePairs, OneSetPerPair) {
  EXPECT_TRUE(sets_of_state_pairs(std::vector<std::pair<Unit, Unit>>{}).empty());
  // Each pair becomes the set of its two components, so (1, 2) and (2, 1) coincide and (3, 3)
  // shrinks to a singleton.
  auto s = sets_of_state_pairs(std::vector<std::pair<int, int>>{{1, 2}, {2, 1}, {3, 3}});
  EXPECT_EQ(s.size(), 2u);
  EXPECT_TRUE(s.contains(FSet<int>::from_list({3})));
  EXPECT_TRUE(s.contains(FSet<int>::from_list({1, 2})));
}

// States far apart, or beyond a machine word, are numbered by sorting instead of by a table.
TEST(TaReachableStates, SparseAndHugeStates) {
  const Nat huge = Nat::pow2(70), far = Nat(1000000000000ULL);
  const Symbol a = sym("a"), f = sym("f");
  auto rs = FSet<NRule>::from_list({TA_rule(a, std::vector<Nat>{}, far),
                                    TA_rule(f, std::vector<Nat>{far}, huge),
                                    TA_rule(f, std::vector<Nat>{huge, Nat(3)}, Nat(4))});
  // f(huge, 3) waits for 3, which nothing reaches, so 4 is left out.
  EXPECT_EQ(ta_reachable_states(rs, eps({})), FSet<Nat>::from_list({far, huge}));
  // The repeated 2 is counted once, giving the order 2, far, huge with indices 0, 1, 2. For a
  // state that is not listed, find returns the size, here 3.
  State_numbering<Nat> num(std::vector<Nat>{huge, Nat(2), far, Nat(2)});
  EXPECT_EQ(num.size(), 3u);
  EXPECT_EQ(num.index(far), 1u);
  EXPECT_EQ(num.find(Nat(5)), 3u);
  State_numbering<Nat> dense(std::vector<Nat>{Nat(4), Nat(2)});
  EXPECT_EQ(dense.index(Nat(4)), 1u);
  EXPECT_EQ(dense.find(Nat(3)), 2u);
  EXPECT_EQ(dense.find(huge), 2u);
}

} // namespace
} // namespace quorlin::zep::test
