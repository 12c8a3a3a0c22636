// All tuples and the complement: truth values and empty automata, and the complement (with union
// and track removal beside it) against the value automata by membership.
#include "checker/automata/dense/drop_track.hpp"
#include "checker/automata/dense/join.hpp"
#include "checker/automata/dense/trim.hpp"
#include "checker/automata/dense/tuples.hpp"
#include "checker/automata/dense/union.hpp"
#include "checker/automata/disjoint_union.hpp"
#include "checker/automata/product.hpp"
#include "tests/checker/automata/dense/fixture.hpp"
#include "tests/checker/automata/dense/tuple_languages.hpp"
#include "tests/checker/automata/dense_convert.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quorlin::zep::test {
namespace {

using dense::Dense_ta;

TEST(DenseKernels, TruthValuesAndEmptyAutomata) {
  const auto table = fresh_table();
  const FSet<Signature_entry> sig;
  // Over zero tracks the only tuple is the empty one, which needs no symbol, so this automaton
  // accepts something even under an empty signature and serves as "true".
  const Dense_ta yes = dense::all_tuples(sig, table, 0);
  EXPECT_FALSE(dense::empty(yes));
  EXPECT_TRUE(dense::empty(dense::empty_dense(table, 2)));
  EXPECT_TRUE(dense::empty(dense::all_tuples(sig, table, 1))); // no symbol, no term
  EXPECT_EQ(dense::trim(dense::empty_dense(table, 1)).states(), 0u);
  // A zero-track operand filters the other as a truth value.
  const Dense_ta a = dense::of_term_reg(reg({0}, {rule("a", {}, 0)}), table);
  EXPECT_FALSE(dense::empty(dense::join(yes, {}, a, tracks({0}))));
  // An empty zero-track automaton is "false": the join accepts nothing although `a` accepts the
  // term a.
  EXPECT_TRUE(dense::empty(dense::join(dense::empty_dense(table, 0), {}, a, tracks({0}))));
}

TEST(DenseConstructions, ComplementTrackRemovalAndUnionAgree) {
  const Signature sig = signature_of(bsig());
  // One table serves every round, so `fa` and `fb` number their symbols alike when the union reads
  // both.
  const auto table = std::make_shared<Symbol_table>();
  std::mt19937 gen(7);
  for (int round = 0; round < 25; ++round) {
    // Even rounds use one track and odd rounds two; `tuples` goes to depth 3 for both.
    const int n = 1 + round % 2;
    const Tuple_reg a = random_tuple_reg(gen, n);
    const Dense_ta fa = dense::of_tuple_reg(a, static_cast<std::uint32_t>(n), table);
    const std::string what = "round " + std::to_string(round);
    // A complement is relative to a signature. Both sides take `sig`, built from the same `bsig()`
    // that `tuples` draws its terms from.
    expect_same_language(negated_reg(sig, Nat(n), a),
                         dense::tuple_reg_of(dense::complement(sig, fa)),
                         static_cast<std::size_t>(n), "complement, " + what);
    const Tuple_reg b = random_tuple_reg(gen, n);
    const Dense_ta fb = dense::of_tuple_reg(b, static_cast<std::uint32_t>(n), table);
    expect_same_language(union_reg(empty_tuple_reg(), std::vector<Tuple_reg>{a, b}),
                         dense::tuple_reg_of(dense::union_of({&fa, &fb}, table, fa.tracks())),
                         static_cast<std::size_t>(n), "union, " + what);
    // Three tracks (a joined with a one-track automaton), the first then dropped.
    const Tuple_reg c = random_tuple_reg(gen, 1);
    // The premises interleave: (x, z) on tracks 0 and 2 with y on track 1 make (x, y, z). The
    // two-track operand is a fresh draw, not `a`, which has one track in even rounds.
    const auto [t3, al3] = reg_of_ta_helper2(
        sig, {premise_of(tr({0, 2}), random_tuple_reg(gen, 2)), premise_of(tr({1}), c)});
    const Tuple_reg three = product_reg(al3[0], {al3[1]});
    // Both sides start from `three`, so only the removal differs. A pair (y, z) belongs to the
    // result when some x puts (x, y, z) in `three`; the width is 2 whatever `n` is.
    expect_same_language(
        drop_first_track(three),
        dense::tuple_reg_of(dense::drop_first_track(dense::of_tuple_reg(three, 3, table))), 2,
        "track removal, " + what);
  }
}

} // namespace
} // namespace quorlin::zep::test
