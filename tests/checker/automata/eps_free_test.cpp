/*
 * Pins the rule set that eps_free_ta builds from an automaton and a relation. Each input rule
 * stays, and each pair that starts at its target adds a copy of the rule ending in the pair's
 * second state. The table runs in one loop, which also requires the output to have no epsilon
 * pairs.
 */
#include "checker/automata/eps_free.hpp"

#include "tests/checker/automata/term_run.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorlin::zep::test {
namespace {

struct Eps_free_case {
  std::string name;
  Ta<Nat, Symbol> input;
  // Must already be transitively closed if chains are to count: with (1, 2) and (2, 3), a rule
  // into 1 is copied to 2 but not to 3.
  FSet<std::pair<Nat, Nat>> rel;
  FSet<NRule> expected;
};

TEST(EpsFreeTa, FollowsTheRelationOneStep) {
  const std::vector<Eps_free_case> cases = {
      // The automaton's own epsilon pairs are dropped, not followed.
      {"empty relation", TA(rules({rule("a", {}, 1)}), eps({{1, 2}})), eps({}),
       rules({rule("a", {}, 1)})},
      {"chain is not closed", TA(rules({rule("a", {}, 1)}), eps({})), eps({{1, 2}, {2, 3}}),
       rules({rule("a", {}, 1), rule("a", {}, 2)})},
      {"direct pairs", TA(rules({rule("a", {}, 1)}), eps({})), eps({{1, 2}, {1, 3}, {2, 3}}),
       rules({rule("a", {}, 1), rule("a", {}, 2), rule("a", {}, 3)})},
      {"loop adds nothing", TA(rules({rule("f", {1}, 1)}), eps({})), eps({{1, 1}}),
       rules({rule("f", {1}, 1)})},
      {"pair from no target", TA(rules({rule("a", {}, 1)}), eps({})), eps({{5, 6}}),
       rules({rule("a", {}, 1)})},
      {"copies merge", TA(rules({rule("f", {0}, 1), rule("f", {0}, 2)}), eps({})), eps({{1, 2}}),
       rules({rule("f", {0}, 1), rule("f", {0}, 2)})},
      // Copies of one left-hand side interleave with its own targets and stay apart from the
      // next symbol's rules.
      {"copies interleave",
       TA(rules({rule("f", {0}, 1), rule("f", {0}, 3), rule("g", {0}, 0)}), eps({})),
       eps({{0, 5}, {1, 4}, {3, 2}}),
       rules({rule("f", {0}, 1), rule("f", {0}, 2), rule("f", {0}, 3), rule("f", {0}, 4),
              rule("g", {0}, 0), rule("g", {0}, 5)})},
      {"no rules", TA(rules({}), eps({{1, 2}})), eps({{1, 2}}), rules({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = eps_free_ta(c.rel, c.input);
    // In the interleaving case target 1 yields 4 and target 3 yields 2, so the copies must end up
    // ordered 1, 2, 3, 4 to match.
    EXPECT_EQ(out.rules, c.expected);
    EXPECT_TRUE(out.eps.empty());
  }
}

} // namespace
} // namespace quorlin::zep::test
