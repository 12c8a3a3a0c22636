/*
 * Checks union_reg and its two-operand step union_reg_step, first by exact state numbers on small
 * automata and then by language on random ones. The step renumbers both operands from 0 into
 * disjoint ranges, so equal state numbers on the two sides cannot mix.
 */
#include "checker/automata/disjoint_union.hpp"

#include "tests/checker/automata/membership.hpp"
#include "tests/checker/automata/random_ta.hpp"

#include <gtest/gtest.h>

#include <random>

namespace quorlin::zep::test {
namespace {

TEST(UnionReg, RenumbersFirstOperandFirst) {
  Reg<Nat, Symbol> a = reg({5}, {rule("a", {}, 1), rule("h", {7}, 5)});
  // With no further operands the automaton comes back as it is: 1, 5 and 7 are not renumbered.
  EXPECT_EQ(union_reg(a, {}), a);
  Reg<Nat, Symbol> e = reg({}, {});
  Reg<Nat, Symbol> x = reg({7, 9}, {rule("a", {}, 3), rule("f", {3}, 7)});
  // 3 and 7 become 0 and 1; the final state 9 occurs in no rule and disappears from the result.
  EXPECT_EQ(union_reg(e, {x}), reg({1}, {rule("a", {}, 0), rule("f", {0}, 1)}));
  EXPECT_EQ(union_reg_step(reg({0}, {rule("a", {}, 0)}), reg({0}, {rule("b", {}, 0)})),
            reg({0, 1}, {rule("a", {}, 0), rule("b", {}, 1)}));
  // Equal rules on both sides stay apart.
  EXPECT_EQ(union_reg_step(reg({}, {rule("a", {}, 5)}), reg({}, {rule("a", {}, 5)})),
            reg({}, {rule("a", {}, 0), rule("a", {}, 1)}));
  // State 2 occurs only in the epsilon pair and as final, yet it keeps its number and stays final.
  Reg<Nat, Symbol> with_eps = reg({2}, {rule("a", {}, 0), rule("f", {0}, 1)}, {{1, 2}});
  EXPECT_EQ(union_reg_step(with_eps, e), with_eps);
  // In union_reg(a, [x]) the states of x come first.
  EXPECT_EQ(union_reg(reg({0}, {rule("a", {}, 0)}), {reg({4}, {rule("b", {}, 4)})}),
            reg({0, 1}, {rule("b", {}, 0), rule("a", {}, 1)}));
}

TEST(UnionReg, AcceptsTheUnion) {
  std::mt19937 gen(11);
  for (int round = 0; round < 30; ++round) {
    Reg<Nat, Symbol> a = random_reg(gen, 4, 2, round % 2 == 0);
    Reg<Nat, Symbol> b = random_reg(gen, 3, 2, round % 3 == 0);
    Reg<Nat, Symbol> c = random_reg(gen, 3, 2, false);
    Reg<Nat, Symbol> u = union_reg(a, {b, c});
    // State numbers change in the union, so the comparison is by acceptance of each small term.
    for (const auto& t : small_terms())
      ASSERT_EQ(accepts(u, t), accepts(a, t) || accepts(b, t) || accepts(c, t)) << round;
  }
}

} // namespace
} // namespace quorlin::zep::test
