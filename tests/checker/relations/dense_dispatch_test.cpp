// Relation and term-set expressions of every shape built straight in the replay's dense form,
// against the value dispatch: the same pairs of small terms, the same emptiness, absent together.
#include "checker/automata/dense/trim.hpp"
#include "checker/automata/reach.hpp"
#include "checker/relations/relations.hpp"
#include "tests/checker/automata/dense_convert.hpp"
#include "tests/checker/relations/brute.hpp"
#include "tests/checker/relations/dense_runs.hpp"
#include "tests/checker/relations/random_exprs.hpp"
#include "tests/checker/relations/random_trs.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>

namespace quorlin::zep::test {
namespace {

// Random relations over random systems of constants, unary and binary symbols with variables:
// read straight or with the tracks exchanged, the dense automaton accepts exactly the pairs of
// terms of depth at most 3 that the value automaton accepts, and is empty exactly when it is.
// Term sets with relations inside them likewise, term for term.
TEST(BuildRr2DenseAny, MatchesTheValueDispatch) {
  const Brute_signature bsig = small_sig_plus({{"b", 0}});
  const Universe u(bsig, 3);
  const Signature sig = signature_of(bsig);
  std::mt19937 rng(20261218);
  int nonempty = 0, partial = 0;
  const int rounds = 150;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    const Rule_sets rs{trs(random_step_rules(rng, 2, true)),
                       trs(random_step_rules(rng, 2, round % 2 == 0))};
    Random_exprs gen(rng);
    const Rr2_rel r = gen.relation(2);
    const std::optional<Rr2_reg> want = build_rr2_reg(sig, rs, r);
    ASSERT_TRUE(want);
    const Rel pairs = rel_of_reg(u, *want);
    for (bool swapped : {false, true}) {
      const std::optional<dense::Dense_ta> got =
          build_rr2_dense_any(sig, rs, r, std::make_shared<dense::Symbol_table>(), swapped);
      ASSERT_TRUE(got);
      dense::check_well_formed(*got);
      EXPECT_TRUE(got->eps().empty());
      EXPECT_EQ(rel_of_dense(u, *got), swapped ? inverse_rel(pairs) : pairs);
      EXPECT_EQ(dense::empty(*got), reg_language_empty(*want));
    }
    nonempty += reg_language_empty(*want) ? 0 : 1;
    partial += pairs.count() > 0 && pairs.count() < u.size() * u.size() ? 1 : 0;

    const Rr1_rel s = gen.set(2);
    const std::optional<Rr1_reg> want_set = build_rr1_reg(sig, rs, s);
    const std::optional<dense::Dense_ta> got_set =
        build_rr1_dense(sig, rs, s, std::make_shared<dense::Symbol_table>());
    ASSERT_TRUE(want_set && got_set);
    EXPECT_EQ(set_of_reg(u, dense::term_reg_of(*got_set)), set_of_reg(u, *want_set));
    EXPECT_EQ(dense::empty(*got_set), reg_language_empty(*want_set));
  }
  // The cases are not mostly trivial.
  EXPECT_GT(nonempty, rounds / 3);
  EXPECT_GT(partial, rounds / 4);
}

// A reference to a missing system anywhere makes the result absent, as it makes the value's.
TEST(BuildRr2DenseAny, InvalidReferencesAreAbsent) {
  const Signature sig = signature_of(small_sig());
  const Rule_sets rs{trs({trs_rule(tfun("f", {tvar("x")}), tfun("a"))})};
  const Rr2_rel step = R2GTT_Rel(ARoot({Fwd(Nat(0))}), PAny, ESingle);
  const Rr2_rel missing = R2GTT_Rel(ARoot({Fwd(Nat(1))}), PAny, ESingle);
  const Rr1_rel no_nf = R1NF({Bwd(Nat(2))});
  const auto table = std::make_shared<dense::Symbol_table>();
  for (const Rr2_rel& r : {missing, R2Inv(missing), R2Diag(no_nf), R2Prod(R1Terms(), no_nf),
                           R2Union(step, missing), R2Inter(missing, step), R2Diff(step, missing),
                           R2Comp(missing, step), R2Diag(R1Proj(Nat(0), missing))}) {
    EXPECT_FALSE(build_rr2_reg(sig, rs, r));
    EXPECT_FALSE(build_rr2_dense_any(sig, rs, r, table, false));
  }
  EXPECT_TRUE(build_rr2_dense_any(sig, rs, R2Comp(step, R2Diag(R1NF({Fwd(Nat(0))}))), table, true));
}

} // namespace
} // namespace quorlin::zep::test
