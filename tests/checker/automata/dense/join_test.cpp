// The join by membership of every tuple up to a small depth: against the value automata on one
// track and tracks apart, and against aligned products over every layout of operand tracks.
#include "checker/automata/dense/difference.hpp"
#include "checker/automata/dense/join.hpp"
#include "checker/automata/dense/trim.hpp"
#include "checker/automata/dense/tuples.hpp"
#include "checker/automata/dense/union.hpp"
#include "checker/automata/product.hpp"
#include "tests/checker/automata/dense/fixture.hpp"
#include "tests/checker/automata/dense/tuple_languages.hpp"
#include "tests/checker/automata/dense_convert.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quorlin::zep::test {
namespace {

using dense::Dense_ta;

// Each pair of random automata goes through join, difference, complement and union, and every
// result is compared with the Boolean formula over plain acceptance by a and b, so the value
// automata serve as the reference.
TEST(DenseKernels, JoinDifferenceAndComplementAgreeByMembership) {
  const auto regs = random_regs();
  // A complement exists only relative to a set of symbols with arities: without this list there is
  // no telling which rejected terms have to be accepted.
  FSet<Signature_entry> sig;
  {
    std::vector<Signature_entry> es;
    for (const auto& [f, n] : small_signature())
      es.emplace_back(sym(f), Nat(n));
    sig = FSet<Signature_entry>::from_list(std::move(es));
  }
  // Neighbours are paired without overlap: the 60 automata give 30 rounds, (0, 1) to (58, 59). In
  // each round a was generated with the last argument of random_reg true and b with it false.
  for (std::size_t k = 0; k + 1 < regs.size(); k += 2) {
    const auto& a = regs[k];
    const auto& b = regs[k + 1];
    // Both operands intern their symbols here, so the same symbol has the same id in each; with
    // separate tables the ids could not be compared.
    const auto table = fresh_table();
    const Dense_ta da = dense::of_term_reg(a, table), db = dense::of_term_reg(b, table);
    const auto meet = dense::tuple_reg_of(dense::join(da, tracks({0}), db, tracks({0})));
    const Dense_ta dminus = dense::difference(da, tracks({0}), db, tracks({0}));
    EXPECT_EQ(dense::difference_empty(da, tracks({0}), db, tracks({0})), dense::empty(dminus));
    const auto minus = dense::tuple_reg_of(dminus);
    const auto other = dense::tuple_reg_of(dense::complement(sig, da));
    const Dense_ta both[] = {da, db};
    // The operands are passed by pointer and the last argument is the number of tracks, 1 for
    // terms.
    const auto either = dense::tuple_reg_of(dense::union_of({&both[0], &both[1]}, table, 1));
    bool minus_empty = true;
    for (const auto& t : small_terms()) {
      const bool in_a = accepts(a, t), in_b = accepts(b, t);
      ASSERT_EQ(accepts_tuple(meet, {t}), in_a && in_b);
      ASSERT_EQ(accepts_tuple(minus, {t}), in_a && !in_b);
      ASSERT_EQ(accepts_tuple(other, {t}), !in_a);
      ASSERT_EQ(accepts_tuple(either, {t}), in_a || in_b);
      minus_empty = minus_empty && !(in_a && !in_b);
    }
    // This holds in one direction only: a sampled term in a but not in b proves the difference
    // nonempty, while finding none proves nothing, as the only witness may lie deeper than the
    // samples.
    EXPECT_TRUE(minus_empty || !dense::empty(dminus));
    // Trimmed operands are searched as they are, not copied: the same answers.
    const Dense_ta ta = dense::trim(da), tb = dense::trim(db);
    EXPECT_EQ(dense::difference_empty(ta, tracks({0}), tb, tracks({0})), dense::empty(dminus));
    const auto trimmed_minus =
        dense::tuple_reg_of(dense::difference(ta, tracks({0}), tb, tracks({0})));
    for (const auto& t : small_terms())
      ASSERT_EQ(accepts_tuple(trimmed_minus, {t}), accepts(a, t) && !accepts(b, t));
    // Tracks apart: every pair of accepted terms, laid over each other.
    const auto pairs = dense::tuple_reg_of(dense::join(da, tracks({1}), db, tracks({0})));
    // Here a sits on track 1 and b on track 0, so the first component s is judged by b and the
    // second, t, by a.
    for (const auto& s : shallow_terms())
      for (const auto& t : shallow_terms())
        ASSERT_EQ(accepts_tuple(pairs, {s, t}), accepts(b, s) && accepts(a, t));
  }
}

// Operand track lists: disjoint, nested, equal, overlapping, interleaved, and a truth value.
const std::vector<std::pair<std::vector<int>, std::vector<int>>>& layouts() {
  // Keep each list ascending, since std::includes in the test below requires sorted ranges. Three
  // of the ten layouts have the second list inside the first: {0, 1} with {1}, {0, 1} with {0, 1},
  // and {0} with {0}.
  static const std::vector<std::pair<std::vector<int>, std::vector<int>>> l = {
      {{0}, {1}},    {{0, 1}, {1}}, {{0, 1}, {0, 1}}, {{0, 1}, {1, 2}}, {{0, 2}, {1}},
      {{1}, {0, 2}}, {{0}, {0}},    {{}, {0, 1}},     {{0, 1}, {0, 2}}, {{2}, {0, 1}}};
  return l;
}

// Each operand is built once as a value automaton and then taken two ways: aligned to the union of
// the tracks and multiplied, or converted to dense form and joined directly. For tracks {0, 1} and
// {1, 2} both ways give triples.
TEST(DenseConstructions, JoinAndDifferenceAgreeWithAlignedProducts) {
  const Signature sig = signature_of(bsig());
  const auto table = std::make_shared<Symbol_table>();
  // The seed is fixed and all cases draw from one generator, so adding or reordering layouts
  // changes the operands of every later case.
  std::mt19937 gen(20261216);
  std::size_t nonempty = 0;
  for (int round = 0; round < 6; ++round)
    for (const auto& [la, lb] : layouts()) {
      const Tuple_reg a = random_operand(gen, la), b = random_operand(gen, lb);
      const std::vector<Nat> ta = tr(la), tb = tr(lb);
      const auto [tu, aligned] = reg_of_ta_helper2(sig, {premise_of(ta, a), premise_of(tb, b)});
      const std::string what = "layout " + std::to_string(la.size()) + "/" +
                               std::to_string(lb.size()) + " round " + std::to_string(round);
      const Dense_ta fa = dense::of_tuple_reg(a, static_cast<std::uint32_t>(ta.size()), table);
      const Dense_ta fb = dense::of_tuple_reg(b, static_cast<std::uint32_t>(tb.size()), table);

      const Tuple_reg product = product_reg(aligned[0], {aligned[1]});
      const Dense_ta joined = dense::join(fa, ta, fb, tb);
      // The comparison binds tighter than +=, so a case adds at most one, however large the
      // returned number is.
      nonempty += expect_same_language(product, dense::tuple_reg_of(joined), tu.size(),
                                       "join, " + what) > 0;
      // Emptiness is compared exactly, which also covers tuples too deep for the membership check.
      EXPECT_EQ(dense::empty(joined), reg_language_empty(product)) << what;

      // A minus B where B's tracks lie inside A's, as a conjunction with a negated premise.
      if (std::includes(ta.begin(), ta.end(), tb.begin(), tb.end(), LessBy<Nat>{})) {
        // B is negated over its own tracks before alignment. With A on {0, 1} and B on {1}, a pair
        // (x, y) stays when A accepts it and B rejects y.
        const Tuple_reg neg = negated_reg(sig, Nat(tb.size()), b);
        const auto [tu2, al2] = reg_of_ta_helper2(sig, {premise_of(ta, a), premise_of(tb, neg)});
        expect_same_language(product_reg(al2[0], {al2[1]}),
                             dense::tuple_reg_of(dense::difference(fa, ta, fb, tb)), tu2.size(),
                             "difference, " + what);
      }
    }
  // Six rounds over ten layouts make 60 joins, of which at least 11 must count as nonempty.
  EXPECT_GT(nonempty, 10u); // the cases are not all trivial
}

} // namespace
} // namespace quorlin::zep::test
