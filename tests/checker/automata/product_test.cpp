/*
 * Checks the product of two tree automata, which runs both on the same term and accepts what both
 * accept. Hand-written cases fix the exact result, while random operands are judged by the terms
 * they accept and by equality with slower or differently scheduled constructions. Most comparisons
 * are of whole automata, so a change in state numbering fails them even when the accepted terms
 * stay the same. Pair and list symbols take the same route after conversion, which covers terms
 * read side by side.
 */
#include "checker/automata/product.hpp"

#include "checker/automata/pair_automaton.hpp"
#include "checker/automata/reach.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/rule_relabel_named.hpp"
#include "checker/automata/trim.hpp"
#include "tests/checker/automata/membership.hpp"
#include "tests/checker/automata/random_ta.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

namespace quorlin::zep::test {
namespace {

struct Product_case {
  std::string name;
  // The expected automaton uses the new state numbers, not those of the operands. In the first
  // case the surviving pairs (0, 5) and (2, 6) become 0 and 1.
  Reg<Nat, Symbol> a, b, expected;
};

TEST(ProductRegStep, TrimsAndRenumbersInPairOrder) {
  const std::vector<Product_case> cases = {
      {"unpartnered rule dropped",
       reg({2}, {rule("a", {}, 0), rule("b", {}, 1), rule("f", {0}, 2)}),
       reg({6}, {rule("a", {}, 5), rule("f", {5}, 6)}),
       reg({1}, {rule("a", {}, 0), rule("f", {0}, 1)})},
      {"equal symbols, different arities", reg({1}, {rule("a", {}, 0), rule("f", {0, 0}, 1)}),
       reg({4}, {rule("a", {}, 3), rule("f", {3}, 4)}), reg({}, {})},
      {"final pair not reached", reg({1}, {rule("a", {}, 0), rule("f", {0}, 1)}),
       reg({1}, {rule("a", {}, 0), rule("g", {0}, 1)}), reg({}, {})},
      {"reachable but useless rule", reg({0}, {rule("a", {}, 0), rule("f", {0}, 1)}),
       reg({0}, {rule("a", {}, 0), rule("f", {0}, 1)}), reg({0}, {rule("a", {}, 0)})},
      {"epsilon pair survives", reg({1}, {rule("a", {}, 0)}, {{0, 1}}),
       reg({0}, {rule("a", {}, 0)}), reg({1}, {rule("a", {}, 0)}, {{0, 1}})},
      {"final state in no rule", reg({0, 9}, {rule("a", {}, 0)}), reg({0, 9}, {rule("a", {}, 0)}),
       reg({0}, {rule("a", {}, 0)})},
      // (0, 7) and (1, 2) become 0 and 1: the first component decides.
      {"numbering follows the pair order",
       reg({2}, {rule("a", {}, 0), rule("b", {}, 1), rule("g", {0, 1}, 2)}),
       reg({9}, {rule("a", {}, 7), rule("b", {}, 2), rule("g", {7, 2}, 9)}),
       reg({2}, {rule("a", {}, 0), rule("b", {}, 1), rule("g", {0, 1}, 2)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Epsilon pairs are renumbered with the rules: in the epsilon case (0, 0) and (1, 0) become 0
    // and 1, so the first operand's pair (0, 1) reads the same afterwards.
    EXPECT_EQ(product_reg_step(c.a, c.b), c.expected);
  }
}

TEST(ProductReg, FoldsWithEachElementAsFirstOperand) {
  // An untrimmed automaton comes back unchanged from an empty list.
  Reg<Nat, Symbol> a = reg({5}, {rule("a", {}, 1), rule("f", {1}, 2), rule("h", {7}, 5)});
  // Rule h needs state 7, which no rule reaches, so this automaton accepts nothing and a trimming
  // step would empty it. Equality therefore shows that an empty list runs no step at all.
  EXPECT_EQ(product_reg(a, {}), a);
  // With one element x, x's states are the first components: x's 3 < 8 decides against a's
  // 1 < 4 order of the second components.
  Reg<Nat, Symbol> x = reg({8, 3}, {rule("a", {}, 8), rule("b", {}, 3)});
  Reg<Nat, Symbol> y = reg({1, 4}, {rule("a", {}, 1), rule("b", {}, 4)});
  // The pairs are (3, 4) for b and (8, 1) for a, numbered 0 and 1. With y as first operand they
  // would be (4, 3) and (1, 8), and a would get 0 instead.
  EXPECT_EQ(product_reg(y, {x}), reg({0, 1}, {rule("b", {}, 0), rule("a", {}, 1)}));
}

TEST(ProductRegStep, AcceptsTheIntersection) {
  std::mt19937 gen(7);
  for (int round = 0; round < 40; ++round) {
    // The two flags have periods 2 and 3, so rounds 0 to 3 already cover all four combinations of
    // them.
    Reg<Nat, Symbol> a = random_reg(gen, 4, 3, round % 2 == 0);
    Reg<Nat, Symbol> b = random_reg(gen, 4, 3, round % 3 == 0);
    Reg<Nat, Symbol> p = product_reg_step(a, b);
    Reg<Nat, List_symbol> pl = product_reg_step(single_track(a), single_track(b));
    for (const auto& t : small_terms()) {
      bool both = accepts(a, t) && accepts(b, t);
      ASSERT_EQ(accepts(p, t), both) << "round " << round;
      ASSERT_EQ(accepts_tuple(pl, {t}), both) << "round " << round;
    }
    // Emptiness speaks about terms of every size, so this can expose a difference between the two
    // symbol types that the small terms above miss.
    EXPECT_EQ(reg_language_empty(p), reg_language_empty(pl));
  }
}

// Marking the co-reachable pairs alongside the bottom-up search changes nothing in the result,
// numbering included, however the two share the work: alternating in the smallest slices either
// way round, or the marking to its end first.
TEST(ProductRegStep, CoReachableFirstBuildsTheSameAutomaton) {
  std::mt19937 gen(31);
  // Each entry is a slice size and whether the bottom-up search takes the first turn. The largest
  // slice with false lets the marking finish before the search starts.
  const std::vector<std::pair<std::size_t, bool>> schedules = {
      {1, true}, {1, false}, {2, false}, {std::numeric_limits<std::size_t>::max(), false}};
  for (int round = 0; round < 200; ++round) {
    const Reg<Nat, Symbol> a = random_reg(gen, 3 + round % 4, 1 + round % 3, round % 2 == 0);
    const Reg<Nat, Symbol> b = random_reg(gen, 3 + round % 5, 1 + round % 2, round % 3 == 0);
    // Built without marking, this is the yardstick for the public entry point and for each
    // schedule below.
    const Reg<Nat, Symbol> reference =
        automata_detail::product_reg_step_dense(a, b, automata_detail::Product_pairs::all_reached);
    ASSERT_EQ(product_reg_step(a, b), reference) << round;
    for (const auto& [slice, up_first] : schedules)
      ASSERT_EQ(automata_detail::product_reg_step_dense(
                    a, b, automata_detail::Product_pairs::co_reachable_marked, slice, up_first),
                reference)
          << round << " " << slice << " " << up_first;
    ASSERT_EQ(product_reg_step(single_track(a), single_track(b)),
              automata_detail::product_reg_step_dense(single_track(a), single_track(b),
                                                      automata_detail::Product_pairs::all_reached))
        << round;
  }
}

// The product's own search against the plain construction: every rule pair, trimmed, states
// numbered in pair order. Epsilon pairs on either side, loops and repeated arguments included.
TEST(ProductRegStep, AgreesWithTheTrimmedRawProduct) {
  std::mt19937 gen(57);
  for (int round = 0; round < 300; ++round) {
    const Reg<Nat, Symbol> a = random_reg(gen, 2 + round % 5, 1 + round % 3, round % 2 == 0);
    const Reg<Nat, Symbol> b = random_reg(gen, 2 + round % 4, 1 + round % 2, round % 3 != 0);
    // Trimming has to come before relabelling: numbering the raw product would also count pairs
    // that are later dropped, leaving gaps that the direct search does not produce.
    ASSERT_EQ(product_reg_step(a, b), relabel_ta(trim_reg(product_states_ta(a, b)))) << round;
  }
}

TEST(ProductStatesTa, RawProductKeepsEverything) {
  Reg<Nat, Symbol> a =
      reg({1, 9}, {rule("a", {}, 0), rule("f", {0}, 1), rule("f", {2}, 3)}, {{0, 2}});
  Reg<Nat, Symbol> b = reg({5}, {rule("a", {}, 4), rule("f", {4}, 5)});
  auto p = product_states_ta(a, b);
  using P = std::pair<Nat, Nat>;
  // State 9 occurs in no rule of a, yet (9, 5) stays final, because the raw final set is the full
  // cross product.
  EXPECT_EQ(p.fin, (FSet<P>::from_list({P(1, 5), P(9, 5)})));
  std::vector<Ta_rule<P, Symbol>> expected = {TA_rule(sym("a"), std::vector<P>{}, P(0, 4)),
                                              TA_rule(sym("f"), std::vector<P>{P(0, 4)}, P(1, 5)),
                                              TA_rule(sym("f"), std::vector<P>{P(2, 4)}, P(3, 5))};
  // Only rules with equal symbols combine, giving one rule for a and two for f. The one into (3,
  // 5) leads to no final state and would not survive trimming.
  EXPECT_EQ(p.ta.rules, (FSet<Ta_rule<P, Symbol>>::from_list(expected)));
  // The epsilon pair (0, 2) of a is lifted with both states of b.
  using E = std::pair<P, P>;
  // No rule targets (0, 5), but the epsilon pair leaving it is kept all the same.
  EXPECT_EQ(p.ta.eps, FSet<E>::from_list({E(P(0, 4), P(2, 4)), E(P(0, 5), P(2, 5))}));
}

// Two-track automata (pairs of terms read as tuples): the product accepts a tuple exactly when
// both operands accept it.
TEST(ProductRegStep, TwoTrackTuples) {
  std::mt19937 gen(17);
  // Only the symbols change form here; states, final states and epsilon pairs are carried over, so
  // both forms should accept the same pairs.
  auto two_tracks = [](const Reg<Opt_pair_state<Nat>, Pair_symbol>& r) {
    using S = Opt_pair_state<Nat>;
    auto rs = image([](const Ta_rule<S, Pair_symbol>& x) { return pair_symbol_to_list_rule(x); },
                    r.ta.rules);
    return make_reg(r.fin, TA(rs, r.ta.eps));
  };
  std::vector<Tm<Symbol>> ts = terms_up_to(small_signature(), 2);
  for (int round = 0; round < 10; ++round) {
    Reg<Nat, Symbol> a = random_reg(gen, 3, 2, round % 2 == 0);
    Reg<Nat, Symbol> b = random_reg(gen, 3, 2, false);
    Reg<Nat, Symbol> c = random_reg(gen, 3, 2, false);
    auto ab = build_ta_from_images(std::make_pair(a.ta, b.ta));
    // b is the second track in ab but the first in bc. The product thus accepts (s, t) when s in a
    // meets t in b, and s in b also meets t in c.
    auto bc = build_ta_from_images(std::make_pair(b.ta, c.ta));
    auto l1 = two_tracks(ab), l2 = two_tracks(bc);
    Reg<Nat, List_symbol> p = product_reg_step(l1, l2);
    for (const auto& s : ts)
      for (const auto& t : ts) {
        // Checking the conversion by itself first separates a fault in the symbol change from one
        // in the product, which the next assertion tests.
        ASSERT_EQ(accepts_tuple(l1, {s, t}), accepts_pair(ab, s, t));
        ASSERT_EQ(accepts_tuple(p, {s, t}), accepts_pair(ab, s, t) && accepts_pair(bc, s, t));
      }
  }
}

} // namespace
} // namespace quorlin::zep::test
