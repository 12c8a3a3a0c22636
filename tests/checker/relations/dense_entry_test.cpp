// The dense entry point of the relation automata: the step automata handed over in the replay's
// dense form are the automata the value path gives after the replay's conversion.
#include "checker/automata/reach.hpp"
#include "checker/certificate/conjunction.hpp"
#include "checker/relations/gtt.hpp"
#include "checker/relations/gtt_reduce.hpp"
#include "checker/relations/relations.hpp"
#include "checker/relations/steps.hpp"
#include "tests/checker/relations/brute.hpp"
#include "tests/checker/relations/dense_runs.hpp"
#include "tests/checker/relations/random_trs.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace quorlin::zep::test {
namespace {

bool same_automaton(const dense::Dense_ta& x, const dense::Dense_ta& y) {
  if (x.table()->size() != y.table()->size()) return false;
  for (std::size_t e = 1; e <= x.table()->size(); ++e)
    if (!(x.table()->symbol(static_cast<dense::Sym>(e)) ==
          y.table()->symbol(static_cast<dense::Sym>(e))))
      return false;
  return x.tracks() == y.tracks() && x.states() == y.states() && x.all_syms() == y.all_syms() &&
         x.arg_starts() == y.arg_starts() && x.all_args() == y.all_args() &&
         x.targets() == y.targets() && x.finals() == y.finals() && x.eps() == y.eps();
}

const Pos_step kPositions[] = {PRoot, PNonRoot, PAny};
const Ext_step kExtensions[] = {ESingle, EParallel, EStrictParallel};

// On random systems, ground and not, and the transducers the certificates name (steps, their
// closure over both directions, joins): every position and extension, inverted or not, the
// tracks exchanged or not. Without an inverse the automaton is the converted one exactly, but
// for the root steps, whose dense form merges the root-step automaton's sinks.
TEST(DenseEntry, SameLanguageAsTheConvertedValueAutomaton) {
  const Brute_signature bsig{{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}};
  const Signature sig = signature_of(bsig);
  const Universe u(bsig, 3);
  std::mt19937 rng(4242);
  const Gtt_rel step = ARoot({Fwd(Nat(0))});
  const Gtt_rel closure = GTrancl(step);
  const Gtt_rel both = GTrancl(ARoot({Fwd(Nat(0)), Bwd(Nat(0))}));
  const Gtt_rel join = GComp(closure, GInv(closure));
  const Gtt_rel gtts[] = {step, closure, both, join};
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    const Rule_sets rs{trs(random_step_rules(rng, 2, round % 2 == 1))};
    const Gtt_rel& g = gtts[round % 4];
    for (Pos_step pos : kPositions)
      for (Ext_step ext : kExtensions) {
        SCOPED_TRACE(std::to_string(int(pos)) + " " + std::to_string(int(ext)));
        const bool inverted = (round / 4 + int(pos) + int(ext)) % 2 == 1;
        const Rr2_rel r = inverted ? R2Inv(R2GTT_Rel(g, pos, ext)) : R2GTT_Rel(g, pos, ext);
        const std::optional<Rr2_reg> value = build_rr2_reg(sig, rs, r);
        ASSERT_TRUE(value);
        for (bool swapped : {false, true}) {
          const auto table = std::make_shared<dense::Symbol_table>();
          const std::optional<dense::Dense_ta> got =
              build_rr2_dense(sig, rs, r, table, swapped, Step_transducer::as_named);
          ASSERT_TRUE(got);
          dense::check_well_formed(*got);
          const dense::Dense_ta want =
              dense::of_pair_reg(*value, swapped, std::make_shared<dense::Symbol_table>());
          EXPECT_EQ(rel_of_dense(u, *got), rel_of_dense(u, want));
          EXPECT_EQ(dense::empty(*got), reg_language_empty(*value));
          if (!inverted && pos != PRoot) {
            EXPECT_TRUE(same_automaton(*got, want));
          }
        }
      }
  }
}

// The step automata of the reduced transducer: every position and extension, inverted or not,
// the tracks exchanged or not, the language of the value automaton of the whole transducer. The
// closures over both directions (joins of normal forms meet those) merge states most often.
TEST(DenseEntry, ReducedTransducersKeepEveryStepLanguage) {
  const Brute_signature bsig{{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}};
  const Signature sig = signature_of(bsig);
  const Universe u(bsig, 3);
  std::mt19937 rng(777);
  const Gtt_rel step = ARoot({Fwd(Nat(0))});
  const Gtt_rel closure = GTrancl(step);
  const Gtt_rel both = GTrancl(ARoot({Fwd(Nat(0)), Bwd(Nat(0))}));
  const Gtt_rel join = GComp(closure, GInv(closure));
  const Gtt_rel gtts[] = {step, closure, both, join};
  int merged = 0;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    const Rule_sets rs{trs(random_step_rules(rng, 2, round % 2 == 1))};
    const Gtt_rel& g = gtts[round % 4];
    const Gtt whole = *build_gtt_pair(sig, rs, g);
    const Gtt reduced = reduced_gtt(whole);
    auto states = [](const Gtt& t) {
      std::vector<Nat> qs = ta_state_list(t.first.rules, t.first.eps);
      const std::vector<Nat> qb = ta_state_list(t.second.rules, t.second.eps);
      qs.insert(qs.end(), qb.begin(), qb.end());
      return State_numbering<Nat>(std::move(qs)).size();
    };
    EXPECT_LE(states(reduced), states(whole));
    merged += states(reduced) < states(whole);
    for (Pos_step pos : kPositions)
      for (Ext_step ext : kExtensions) {
        SCOPED_TRACE(std::to_string(int(pos)) + " " + std::to_string(int(ext)));
        const bool inverted = (round / 4 + int(pos) + int(ext)) % 2 == 1;
        const Rr2_rel r = inverted ? R2Inv(R2GTT_Rel(g, pos, ext)) : R2GTT_Rel(g, pos, ext);
        const Rr2_reg value = *build_rr2_reg(sig, rs, r);
        for (bool swapped : {false, true}) {
          const auto table = std::make_shared<dense::Symbol_table>();
          const std::optional<dense::Dense_ta> got =
              build_rr2_dense(sig, rs, r, table, swapped, Step_transducer::reduced);
          ASSERT_TRUE(got);
          dense::check_well_formed(*got);
          const dense::Dense_ta want =
              dense::of_pair_reg(value, swapped, std::make_shared<dense::Symbol_table>());
          EXPECT_EQ(rel_of_dense(u, *got), rel_of_dense(u, want));
          EXPECT_EQ(dense::empty(*got), reg_language_empty(value));
        }
      }
  }
  EXPECT_GT(merged, 4);
  // Transducers with epsilon pairs are left as they are.
  const Rule_sets rs{trs({trs_rule(tfun("f", {tvar("x")}), tfun("a"))})};
  const Gtt with_eps = *build_gtt_pair_eps(sig, rs, both);
  EXPECT_TRUE(reduced_gtt(with_eps) == with_eps);
}

// The runs above read dense automata as the value automata are read.
TEST(DenseEntry, DenseRunsAgreeWithValueRuns) {
  const Brute_signature bsig{{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}};
  const Signature sig = signature_of(bsig);
  const Universe u(bsig, 3);
  const Rule_sets rs{trs({trs_rule(tfun("f", {tvar("x")}), tfun("g", {tvar("y"), tfun("a")})),
                          trs_rule(tfun("a"), tfun("b"))})};
  for (Ext_step ext : kExtensions) {
    const Rr2_rel r = R2GTT_Rel(GTrancl(ARoot({Fwd(Nat(0))})), PAny, ext);
    const Rr2_reg value = *build_rr2_reg(sig, rs, r);
    const Rel want = rel_of_reg(u, value);
    EXPECT_GT(want.count(), 0u);
    const auto table = std::make_shared<dense::Symbol_table>();
    EXPECT_EQ(
        rel_of_dense(u, *build_rr2_dense(sig, rs, r, table, false, Step_transducer::as_named)),
        want);
    EXPECT_EQ(rel_of_dense(u, dense::of_pair_reg(value, true, table)), inverse_rel(want));
  }
}

// Other shapes and invalid references are left to the value path.
TEST(DenseEntry, OtherShapesAndInvalidReferencesAreAbsent) {
  const Signature sig = signature_of(small_sig());
  const Rule_sets rs{trs({trs_rule(tfun("a"), tfun("f", {tfun("a")}))})};
  const auto table = std::make_shared<dense::Symbol_table>();
  const Rr2_rel step = R2GTT_Rel(ARoot({Fwd(Nat(0))}), PAny, ESingle);
  EXPECT_TRUE(
      build_rr2_dense(sig, rs, R2Inv(R2Inv(step)), table, false, Step_transducer::as_named));
  EXPECT_FALSE(build_rr2_dense(sig, rs, r2Eq(), table, false, Step_transducer::as_named));
  EXPECT_FALSE(
      build_rr2_dense(sig, rs, R2Union(step, step), table, false, Step_transducer::as_named));
  EXPECT_FALSE(build_rr2_dense(sig, rs, R2GTT_Rel(ARoot({Fwd(Nat(1))}), PAny, ESingle), table,
                               false, Step_transducer::as_named));
}

} // namespace
} // namespace quorlin::zep::test
