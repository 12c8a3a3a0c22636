// Diagonal, product, inverse, union and intersection of pair automata: languages against
// brute force on random term-set automata, and the shapes the constructions promise.
#include "checker/relations/pair_ops.hpp"

#include "checker/automata/reach.hpp"
#include "tests/checker/automata/random_ta.hpp"
#include "tests/checker/relations/brute.hpp"

#include <gtest/gtest.h>

#include <random>

namespace quorlin::zep::test {
namespace {

TEST(PairOps, LanguagesMatchBruteForce) {
  const Universe u(small_signature(), 3);
  // The fixed seed makes each run draw the same automata, so a failing round can be reproduced
  // from the trace.
  std::mt19937 gen(7);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // Over the six rounds the two flags take all four combinations: both true in round 0, both
    // false in rounds 1 and 5, only the first in 2 and 4, only the second in 3.
    const Rr1_reg x = random_reg(gen, 4, 2, round % 2 == 0);
    const Rr1_reg y = random_reg(gen, 4, 2, round % 3 == 0);
    const std::vector<char> in_x = set_of_reg(u, x), in_y = set_of_reg(u, y);
    const Rel diag = rel_of(u, [&](const Tm<Symbol>& s, const Tm<Symbol>& t) {
      return show(s) == show(t) && in_x[u.find(s)];
    });
    const Rel prod = rel_of(u, [&](const Tm<Symbol>& s, const Tm<Symbol>& t) {
      return in_x[u.find(s)] && in_y[u.find(t)];
    });
    const Rr2_reg d = diagonal_reg(x), p = product_pair_reg(x, y);
    EXPECT_EQ(rel_diff(u, rel_of_reg(u, d), diag), "");
    EXPECT_EQ(rel_diff(u, rel_of_reg(u, p), prod), "");
    EXPECT_EQ(rel_diff(u, rel_of_reg(u, inverse_reg(p)), inverse_rel(prod)), "");
    EXPECT_EQ(rel_diff(u, rel_of_reg(u, union_pair_reg(p, d)), union_rel(prod, diag)), "");
    // A pair (s, t) lies in both operands exactly when s and t are each accepted by x and by y.
    EXPECT_EQ(rel_diff(u, rel_of_reg(u, inter_pair_reg(p, inverse_reg(p))),
                       inter_rel(prod, inverse_rel(prod))),
              "");
  }
}

TEST(PairOps, DiagonalAndInverseKeepStates) {
  // One final state with a rule for each symbol accepts every term over a, f and g, so the
  // diagonal must be the full identity.
  const Rr1_reg all = reg({0}, {rule("a", {}, 0), rule("f", {0}, 0), rule("g", {0, 0}, 0)});
  const Rr2_reg d = diagonal_reg(all);
  EXPECT_EQ(d.fin, all.fin);
  EXPECT_EQ(d.ta.rules.size(), all.ta.rules.size());
  EXPECT_EQ(ta_states(d.ta), ta_states(all.ta));
  const Universe u(small_sig(), 3);
  EXPECT_EQ(rel_of_reg(u, d), identity_rel(u));
  std::mt19937 gen(3);
  // C++ leaves the order of these two draws from gen unspecified; the check below holds whichever
  // comes first.
  const Rr2_reg p = product_pair_reg(random_reg(gen, 4, 2, true), random_reg(gen, 4, 2, false));
  // This compares the automata themselves, states and rules included, which is stricter than
  // comparing languages.
  EXPECT_EQ(inverse_reg(inverse_reg(p)), p);
}

TEST(PairOps, ProductOfSmallSets) {
  const Rr1_reg just_a = reg({0}, {rule("a", {}, 0)});
  const Rr1_reg just_fa = reg({1}, {rule("a", {}, 0), rule("f", {0}, 1)});
  // No constant leads to state 0, so f(0) -> 0 never fires and the language is empty although 0 is
  // final.
  const Rr1_reg none = reg({0}, {rule("f", {0}, 0)});
  const Rr2_reg p = product_pair_reg(just_a, just_fa);
  const Universe u(small_sig(), 3);
  Rel want(u.size());
  want.set(u.find(tm("a")), u.find(tm("f", {tm("a")})));
  EXPECT_EQ(rel_of_reg(u, p), want);
  // The root reads (a, f), its one argument (absent, a).
  const Tm<Pair_symbol> encoded{Pair_symbol(sym("a"), sym("f")),
                                {Tm<Pair_symbol>{Pair_symbol(std::nullopt, sym("a")), {}}}};
  EXPECT_TRUE(accepts(p, encoded));
  EXPECT_TRUE(product_pair_reg(just_a, none).ta.rules.empty());
  EXPECT_TRUE(product_pair_reg(none, just_a).ta.rules.empty());
}

TEST(PairOps, UnionRenumbersWithoutTrimming) {
  const Rr2_reg p = diagonal_reg(reg({1}, {rule("a", {}, 1), rule("f", {5}, 7)}));
  const Rr2_reg empty{};
  const Rr2_reg u1 = union_pair_reg(p, empty);
  // The unreachable states 5 and 7 stay; states become 0 .. n-1, the first operand's first.
  EXPECT_EQ(ta_states(u1.ta), nats({0, 1, 2}));
  // Of the states 1, 5 and 7, the final state 1 comes first and so becomes 0.
  EXPECT_EQ(u1.fin, nats({0}));
  const Rr2_reg twice = union_pair_reg(p, p);
  EXPECT_EQ(twice.ta.rules.size(), 2 * p.ta.rules.size());
  // The second copy is shifted past the three states of the first, so its final state is 0 + 3 =
  // 3.
  EXPECT_EQ(twice.fin, nats({0, 3}));
  const Universe u(small_sig(), 3);
  EXPECT_EQ(rel_of_reg(u, twice), rel_of_reg(u, p));
}

TEST(PairOps, IntersectionTrims) {
  const Rr2_reg aa = diagonal_reg(reg({0}, {rule("a", {}, 0), rule("f", {3}, 4)}));
  const Rr2_reg fafa = diagonal_reg(reg({1}, {rule("a", {}, 0), rule("f", {0}, 1)}));
  // Both operands have a rule for (a, a), but it reaches state 0, which is not final in fafa; the
  // f rules need state 3 of aa, which nothing reaches. Trimming must therefore drop everything.
  const Rr2_reg none = inter_pair_reg(aa, fafa);
  EXPECT_TRUE(none.ta.rules.empty());
  EXPECT_TRUE(none.fin.empty());
  const Rr2_reg same = inter_pair_reg(aa, aa);
  EXPECT_EQ(same.ta.rules.size(), 1u); // the unreachable f rule is gone
  EXPECT_TRUE(accepts_pair(same, tm("a"), tm("a")));
}

} // namespace
} // namespace quorlin::zep::test
