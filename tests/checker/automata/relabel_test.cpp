#include "checker/automata/relabel.hpp"

#include "checker/automata/eps_free.hpp"
#include "checker/automata/trim.hpp"
#include "checker/values/terms.hpp"
#include "tests/checker/automata/term_run.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorlin::zep::test {
namespace {

using PQ = std::pair<Nat, Nat>;
using PRule = Ta_rule<PQ, Symbol>;

TEST(RelabelTa, NumbersStatesInTheirOrder) {
  // States (0, 7) < (1, 2) < (3, 0), whatever rules mention them first.
  const PQ s1{Nat(0), Nat(7)}, s2{Nat(1), Nat(2)}, s3{Nat(3), Nat(0)};
  const auto in = make_reg(FSet<PQ>::from_list({s3, s1, PQ{Nat(9), Nat(9)}}),
                           TA(FSet<PRule>::from_list({TA_rule(sym("a"), std::vector<PQ>{}, s3),
                                                      TA_rule(sym("f"), std::vector<PQ>{s3}, s1)}),
                              FSet<std::pair<PQ, PQ>>::from_list({{s1, s2}})));
  const auto out = relabel_ta(in);
  EXPECT_EQ(out.ta.rules, rules({rule("a", {}, 2), rule("f", {2}, 0)}));
  // A state that occurs only in an epsilon pair still gets its number.
  EXPECT_EQ(out.ta.eps, eps({{0, 1}}));
  // The final state that the automaton does not mention is dropped.
  EXPECT_EQ(out.fin, nats({0, 2}));
}

TEST(RelabelTa, EdgeCases) {
  // No rules and no pairs: no states, so no final states either.
  EXPECT_EQ(relabel_ta(reg({1, 2}, {})), reg({}, {}));
  EXPECT_EQ(relabel_ta(reg({7}, {rule("a", {}, 7)})), reg({0}, {rule("a", {}, 0)}));
  // States that are already 0 .. n-1 stay as they are.
  const auto dense = reg({1, 2}, {rule("a", {}, 0), rule("f", {0, 1}, 2)}, {{0, 1}});
  EXPECT_EQ(relabel_ta(dense), dense);
}

TEST(RelabelTa, SparseAndHugeNaturalStates) {
  // Values far apart, one beyond a machine word: numbered by their order all the same.
  const Nat huge = Nat::pow2(100), far(1000000);
  const auto in =
      make_reg(FSet<Nat>::from_list({huge, Nat(5)}),
               TA(FSet<NRule>::from_list({TA_rule(sym("a"), std::vector<Nat>{}, huge),
                                          TA_rule(sym("f"), std::vector<Nat>{huge, far}, Nat(3))}),
                  FSet<std::pair<Nat, Nat>>()));
  EXPECT_EQ(relabel_ta(in), reg({2}, {rule("a", {}, 2), rule("f", {2, 1}, 0)}));
  // f(huge, far) waits for the unreached far.
  EXPECT_EQ(trim_reg(in).ta.rules,
            FSet<NRule>::singleton(TA_rule(sym("a"), std::vector<Nat>{}, huge)));
}

TEST(StateIndex, FindsPositionsAndRejectsStrangers) {
  const std::vector<Nat> states = {Nat(2), Nat(5), Nat(9)};
  EXPECT_EQ(state_index(states, Nat(2)), Nat(0));
  EXPECT_EQ(state_index(states, Nat(9)), Nat(2));
  try {
    state_index(states, Nat(4));
    FAIL() << "a state outside the list has no index";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "function the");
  }
}

using SQ = Sum<Nat, Nat>;
using SRule = Ta_rule<SQ, Symbol>;

TEST(MapGttStates, NumbersBothAutomataJointly) {
  // Inl 0 < Inl 5 < Inr 0: numbered 0, 1, 2 across the two automata.
  const SQ l0 = SQ::Inl(Nat(0)), l5 = SQ::Inl(Nat(5)), r0 = SQ::Inr(Nat(0));
  const auto a = TA(FSet<SRule>::from_list({TA_rule(sym("a"), std::vector<SQ>{}, l5)}),
                    FSet<std::pair<SQ, SQ>>::from_list({{l5, r0}}));
  const auto b = TA(FSet<SRule>::from_list({TA_rule(sym("f"), std::vector<SQ>{l0}, r0)}),
                    FSet<std::pair<SQ, SQ>>());
  const auto [a2, b2] = map_gtt_states(a, b);
  EXPECT_EQ(a2.rules, rules({rule("a", {}, 1)}));
  EXPECT_EQ(a2.eps, eps({{1, 2}}));
  EXPECT_EQ(b2.rules, rules({rule("f", {0}, 2)}));

  const auto [e1, e2] = map_gtt_states(Ta<SQ, Symbol>{}, Ta<SQ, Symbol>{});
  EXPECT_TRUE(e1.rules.empty() && e2.rules.empty() && e1.eps.empty() && e2.eps.empty());
}

// The ground tree transducer of the root steps of the rule f(x) -> a over the signature
// {a/0, f/1}, assembled from the pattern automata: the epsilon pair from the left pattern to the
// right one is folded into the left automaton, and both are numbered jointly.
TEST(MapGttStates, RootStepTransducerOfOneRule) {
  using BQ = Sum<Bot_term<>, Bot_term<>>;
  using BRule = Ta_rule<BQ, Symbol>;
  const Bot_term<> bot = Bot(), fx = BFun(sym("f"), {Bot()}), a = BFun(sym("a"), {});
  auto L = [](const Bot_term<>& t) { return BQ::Inl(t); };
  auto R = [](const Bot_term<>& t) { return BQ::Inr(t); };
  const auto left = TA(FSet<BRule>::from_list({TA_rule(sym("a"), std::vector<BQ>{}, L(bot)),
                                               TA_rule(sym("f"), std::vector<BQ>{L(bot)}, L(bot)),
                                               TA_rule(sym("f"), std::vector<BQ>{L(bot)}, L(fx))}),
                       FSet<std::pair<BQ, BQ>>());
  const auto right =
      TA(FSet<BRule>::from_list({TA_rule(sym("a"), std::vector<BQ>{}, R(bot)),
                                 TA_rule(sym("a"), std::vector<BQ>{}, R(a)),
                                 TA_rule(sym("f"), std::vector<BQ>{R(bot)}, R(bot))}),
         FSet<std::pair<BQ, BQ>>());
  const auto root_pairs = FSet<std::pair<BQ, BQ>>::from_list({{L(fx), R(a)}});
  const auto folded = eps_free_ta(root_pairs, left);
  EXPECT_TRUE(folded.eps.empty());

  const auto [ga, gb] = map_gtt_states(folded, right);
  EXPECT_EQ(ga.rules,
            rules({rule("a", {}, 0), rule("f", {0}, 0), rule("f", {0}, 1), rule("f", {0}, 3)}));
  EXPECT_EQ(gb.rules, rules({rule("a", {}, 2), rule("a", {}, 3), rule("f", {2}, 2)}));
  // A ground tree transducer carries no epsilon pairs after the elimination.
  EXPECT_TRUE(ga.eps.empty());
  EXPECT_TRUE(gb.eps.empty());
  // The common state 3: every f(s) reaches it on the left and a on the right.
  EXPECT_TRUE(run(ga, tm("f", {tm("f", {tm("a")})})).contains(Nat(3)));
  EXPECT_TRUE(run(gb, tm("a")).contains(Nat(3)));
  EXPECT_FALSE(run(ga, tm("a")).contains(Nat(3)));
}

} // namespace
} // namespace quorlin::zep::test
