// The dense composition and the difference searched beside it, against the plain constructions
// (`rr2_composition`, `rr2_difference_empty`): on random pair automata (with epsilon pairs, odd
// arities, symbols outside the signature) and on the step relations of random rewrite systems
// with unary and binary symbols and variables, under every schedule of the composition's search.
#include "checker/relations/composition_dense.hpp"

#include "checker/automata/reach.hpp"
#include "checker/relations/difference.hpp"
#include "checker/relations/gtt.hpp"
#include "checker/relations/pair_ops.hpp"
#include "checker/relations/relations.hpp"
#include "checker/relations/root_step.hpp"
#include "checker/relations/steps.hpp"
#include "tests/checker/automata/dense_convert.hpp"
#include "tests/checker/relations/random_pair.hpp"
#include "tests/checker/relations/random_trs.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quorlin::zep::test {
namespace {

using composition_detail::Schedule;

// Small slices either way round, the marking first to its end, the bottom-up search alone, and
// partners always through the index: the checkpoints fall at every turn of the search.
const std::vector<Schedule> kSchedules = {
    composition_detail::kDovetailed,
    {1, true},
    {1, false, 0},
    {std::numeric_limits<std::size_t>::max(), false},
    {std::numeric_limits<std::size_t>::max(), true, 0},
};

bool same_language(const Rr2_reg& a, const Rr2_reg& b) {
  return rr2_difference_empty(a, b) && rr2_difference_empty(b, a);
}

// Operands as the replay holds them (epsilon pairs folded), or with their epsilon pairs kept.
struct Operands {
  std::shared_ptr<dense::Symbol_table> table = std::make_shared<dense::Symbol_table>();
  dense::Dense_ta r, s;
  Operands(const Rr2_reg& a, const Rr2_reg& b, dense::Epsilons e)
      : r(dense::of_pair_reg(a, false, table, e)), s(dense::of_pair_reg(b, false, table, e)) {}
};

// The dense composition has the language of the plain one; the difference with `n` (read as the
// composition, or reversed) is empty exactly when the plain difference is. Returns whether the
// plain difference is empty, for the caller's counts.
bool expect_as_plain(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s, const Rr2_reg& n,
                     bool reversed, const std::string& what) {
  SCOPED_TRACE(what);
  const Rr2_reg plain = rr2_composition(sig, r, s);
  const bool plain_empty = rr2_difference_empty(reversed ? inverse_reg(plain) : plain, n);
  for (const dense::Epsilons e : {dense::Epsilons::fold, dense::Epsilons::keep}) {
    Operands ops(r, s, e);
    // The subtracted relation with its epsilon pairs folded or kept (its sets of states closed
    // under them as the search meets them).
    const dense::Dense_ta dn = dense::of_pair_reg(n, false, ops.table, e);
    for (std::size_t k = 0; k < kSchedules.size(); ++k) {
      SCOPED_TRACE("schedule " + std::to_string(k));
      const dense::Dense_ta d = dense_composition(sig, ops.r, ops.s, kSchedules[k]);
      EXPECT_TRUE(same_language(dense::pair_reg_of(d, false), plain));
      EXPECT_EQ(dense_composition_difference_empty(sig, ops.r, ops.s, dn, reversed, kSchedules[k]),
                plain_empty);
      // Within a budget the search answers as the plain difference, or not at all.
      for (const std::uint64_t limit : {0, 4, 40}) {
        const std::optional<bool> within = dense_composition_difference_empty_within(
            sig, ops.r, ops.s, dn, reversed, limit, kSchedules[k]);
        EXPECT_TRUE(!within || *within == plain_empty) << "limit " << limit;
      }
    }
  }
  return plain_empty;
}

TEST(DenseComposition, RandomPairAutomata) {
  std::mt19937 gen(41);
  const std::vector<Signature> sigs = {
      signature_of({{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}}),
      signature_of({{"a", 0}, {"f", 1}, {"f", 2}, {"g", 2}}), // one name, two arities
      signature_of({{"a", 0}}),
      Signature(),
  };
  int empty = 0, nonempty = 0;
  for (int round = 0; round < 160; ++round) {
    const Signature& sig = sigs[static_cast<std::size_t>(round) % sigs.size()];
    const Rr2_reg r = random_pair_reg(gen, 2 + round % 3);
    const Rr2_reg s = random_pair_reg(gen, 2 + round % 4);
    // Subtracted: a random relation, or the composition itself (always empty).
    const Rr2_reg n = round % 3 == 0 ? rr2_composition(sig, r, s) : random_pair_reg(gen, 3);
    const bool e = expect_as_plain(sig, r, s, n, round % 2 == 1, "round " + std::to_string(round));
    (e ? empty : nonempty)++;
  }
  EXPECT_GT(empty, 60); // both answers are well represented
  EXPECT_GT(nonempty, 30);
}

Rr2_rel steps_of(const Gtt_rel& g) { return R2GTT_Rel(GTrancl(g), PAny, EParallel); }

// UN, NFP and the like: rewrite relations and their inverses, restricted to normal forms,
// composed and compared with the identity and with other rewrite relations.
TEST(DenseComposition, StepRelationsOfRandomSystems) {
  std::mt19937 gen(7);
  const Signature sig = signature_of(small_sig());
  int empty = 0, nonempty = 0;
  for (int round = 0; round < 40; ++round) {
    const Rule_sets rs = {trs(random_step_rules(gen, 2, round % 4 != 0))};
    const Gtt_rel root = ARoot({Fwd(Nat(0))}), back = ARoot({Bwd(Nat(0))});
    const Rr2_rel to_nf = R2Inter(steps_of(root), R2Prod(R1Terms(), R1NF({Fwd(Nat(0))})));
    const std::vector<Rr2_rel> rels = {steps_of(root), R2Inv(to_nf), to_nf,
                                       R2GTT_Rel(root, PAny, ESingle), steps_of(back)};
    const std::vector<Rr2_rel> subtracted = {R2Diag(R1Terms()), steps_of(root), R2Inv(to_nf)};
    const std::size_t i = round % rels.size(), j = (round / 2) % rels.size();
    const auto a = build_rr2_reg(sig, rs, rels[i]), b = build_rr2_reg(sig, rs, rels[j]);
    const auto n = build_rr2_reg(sig, rs, subtracted[round % subtracted.size()]);
    ASSERT_TRUE(a && b && n);
    const bool e =
        expect_as_plain(sig, *a, *b, *n, round % 5 == 2, "round " + std::to_string(round));
    (e ? empty : nonempty)++;
    // The transducer's relation keeping its epsilon pairs, as an operand.
    const auto g = build_gtt_pair_eps(sig, rs, GTrancl(root));
    ASSERT_TRUE(g);
    const Rr2_reg with_eps = any_parallel_eps_reg(sig, *g);
    expect_as_plain(sig, with_eps, *b, *n, false, "with epsilons, round " + std::to_string(round));
    // And as the subtracted relation: the closure's relation less what a composition of steps
    // reaches, or the reverse.
    const bool eps_empty =
        expect_as_plain(sig, *a, *b, with_eps, round % 3 == 1, "subtracted with epsilons");
    (eps_empty ? empty : nonempty)++;
  }
  EXPECT_GT(empty, 5);
  EXPECT_GT(nonempty, 5);
}

} // namespace
} // namespace quorlin::zep::test
