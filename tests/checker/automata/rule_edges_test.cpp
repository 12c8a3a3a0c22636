/*
 * Checks bot_state_set, which acts as a complement set, and rule_state_edges, which turns a rule
 * into its list of (argument state, target) edges and collects the lists in a set.
 */
#include "checker/automata/rule_edges_named.hpp"

#include "tests/checker/automata/term_run.hpp"

#include <gtest/gtest.h>

namespace quorlin::zep::test {
namespace {

TEST(BotStateSet, HoldsEveryBotTermButBot) {
  const Bot_term<> c = BFun(sym("c"), {});
  const Bot_term<> f_bot = BFun(sym("f"), {Bot()});
  EXPECT_FALSE(bot_state_set().contains(Bot()));
  EXPECT_TRUE(bot_state_set().contains(f_bot));
  EXPECT_EQ(inf_set(FSet<Bot_term<>>::from_list({Bot(), c}), bot_state_set()),
            FSet<Bot_term<>>::singleton(c));
  EXPECT_TRUE(inf_set(FSet<Bot_term<>>::singleton(Bot()), bot_state_set()).empty());
  // It is a complement: listing it is the set layer's fatal error.
  EXPECT_THROW(bot_state_set().elements(), FatalError);
}

using Edges = std::vector<State_edge>;

TEST(RuleStateEdges, OneEdgeListPerDistinctShape) {
  EXPECT_TRUE(rule_state_edges(rules({})).empty());
  // One edge per argument position: f(1, 1) -> 2 yields (1, 2) twice, since repeats inside a list
  // are kept.
  EXPECT_EQ(rule_state_edges(rules({rule("f", {1, 1}, 2)})),
            FSet<Edges>::singleton(Edges{{Nat(1), Nat(2)}, {Nat(1), Nat(2)}}));
  // f and g yield the same list, so the outer set holds it once; the symbol plays no part.
  EXPECT_EQ(rule_state_edges(rules({rule("f", {1}, 2), rule("g", {1}, 2)})),
            FSet<Edges>::singleton(Edges{{Nat(1), Nat(2)}}));
  // A constant contributes the empty list.
  EXPECT_EQ(rule_state_edges(rules({rule("a", {}, 0), rule("f", {0}, 1)})),
            FSet<Edges>::from_list({Edges{}, Edges{{Nat(0), Nat(1)}}}));
}

} // namespace
} // namespace quorlin::zep::test
