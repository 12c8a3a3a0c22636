#include "tests/checker/automata/lift_maybe_reference.hpp"

#include "tests/checker/automata/term_run.hpp"

#include <gtest/gtest.h>

#include <random>

namespace quorlin::zep::test {
namespace {

using LQ = std::pair<Opt<Nat>, Opt<Nat>>;

LQ both(int p, int q) { return {Nat(p), Nat(q)}; }
LQ left(int p) { return {Nat(p), std::nullopt}; }
LQ right(int q) { return {std::nullopt, Nat(q)}; }

TEST(LiftTaMaybe, OverlaysTermsOfDifferentShapes) {
  // A accepts a; B accepts f(b).
  const auto a = reg({0}, {rule("a", {}, 0)});
  const auto b = reg({2}, {rule("b", {}, 1), rule("f", {1}, 2)});
  const auto p = lift_ta_maybe(a, b);
  const Pair_symbol af{sym("a"), sym("f")};
  // The joint rule of a and f: only B's argument remains.
  EXPECT_TRUE(p.ta.rules.contains(TA_rule(af, std::vector<LQ>{right(1)}, both(0, 2))));
  EXPECT_EQ(p.fin, FSet<LQ>::singleton(both(0, 2)));
  EXPECT_TRUE(accepts(p, overlay(tm("a"), tm("f", {tm("b")}))));
  EXPECT_FALSE(accepts(p, overlay(tm("a"), tm("b"))));
  EXPECT_FALSE(accepts(p, overlay(tm("f", {tm("b")}), tm("f", {tm("b")}))));
}

TEST(LiftTaMaybe, NoFinalStatesWhenAnOperandHasNone) {
  const auto p = lift_ta_maybe(reg({}, {rule("a", {}, 0)}), reg({0}, {rule("a", {}, 0)}));
  EXPECT_TRUE(p.fin.empty());
  EXPECT_EQ(p.ta.rules.size(), 3u);
}

TEST(LiftTaMaybe, EpsilonPairsApplyWhateverTheOtherHalfHolds) {
  // B has no states at all: each pair of A occurs once, with the absent second half.
  const auto p = lift_ta_maybe(reg({1}, {rule("a", {}, 0)}, {{0, 1}}), reg({}, {}));
  EXPECT_EQ(p.ta.eps, (FSet<std::pair<LQ, LQ>>::from_list({{left(0), left(1)}})));
  // With B's states {5}, the pair of A is copied beside absent and beside 5.
  const auto p2 =
      lift_ta_maybe(reg({1}, {rule("a", {}, 0)}, {{0, 1}}), reg({5}, {rule("b", {}, 5)}));
  EXPECT_EQ(p2.ta.eps,
            (FSet<std::pair<LQ, LQ>>::from_list({{left(0), left(1)}, {both(0, 5), both(1, 5)}})));
}

// Over random operands with epsilon pairs, the pair automaton accepts the overlay of (s, t)
// exactly when A accepts s and B accepts t.
TEST(LiftTaMaybe, AcceptsExactlyThePairsOfTheOperands) {
  std::mt19937 gen(7);
  const std::vector<std::pair<const char*, int>> sig = {{"a", 0}, {"f", 1}, {"g", 2}};
  const auto terms = terms_up_to(sig, 3);
  for (int round = 0; round < 30; ++round) {
    const auto a = random_reg(gen, sig, 2);
    const auto b = random_reg(gen, sig, 2);
    const auto p = lift_ta_maybe(a, b);
    for (const auto& s : terms)
      for (const auto& t : terms)
        ASSERT_EQ(accepts(p, overlay(s, t)), accepts(a, s) && accepts(b, t)) << "round " << round;
  }
}

} // namespace
} // namespace quorlin::zep::test
