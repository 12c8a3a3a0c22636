// Term sets built straight in the replay's dense form, against the value constructions: the
// normal-form automaton state for state, and random term-set expressions over random systems by
// membership of every small term and by emptiness.
#include "checker/automata/dense/trim.hpp"
#include "checker/automata/reach.hpp"
#include "checker/relations/relations.hpp"
#include "checker/relations/term_sets.hpp"
#include "checker/relations/term_sets_dense.hpp"
#include "tests/checker/automata/dense_convert.hpp"
#include "tests/checker/relations/brute.hpp"
#include "tests/checker/relations/random_exprs.hpp"
#include "tests/checker/relations/random_trs.hpp"
#include "tests/checker/values/symbol_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace quorlin::zep::test {
namespace {

// A dense automaton's rules with their symbols read back, in one order.
using Rule_key = std::tuple<std::string, std::vector<dense::State>, dense::State>;
std::vector<Rule_key> sorted_rules(const dense::Dense_ta& a) {
  std::vector<Rule_key> out;
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    out.emplace_back(to_utf8(a.table()->symbol(a.sym(r)[0])),
                     std::vector<dense::State>(a.args_of(r).begin(), a.args_of(r).end()),
                     a.targets()[r]);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<char> set_of_dense(const Universe& u, const dense::Dense_ta& a) {
  return set_of_reg(u, dense::term_reg_of(a));
}

// The normal-form automaton in dense form has the value construction's states and, once its
// epsilon pairs are folded as the replay folds them, its rules (in another order): with every
// tuple written out and with class states.
TEST(NfDense, IsTheFoldedValueAutomaton) {
  const Signature sig = signature_of(small_sig_plus({{"b", 0}, {"h", 3}}));
  std::mt19937 rng(20261217);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const FSet<Trs_rule> rules = trs(random_step_rules(rng, 3, round % 3 != 0));
    for (std::size_t limit : {std::size_t{1}, std::size_t{4}, kNfExpandLimit,
                              std::numeric_limits<std::size_t>::max()}) {
      auto table = std::make_shared<dense::Symbol_table>();
      const dense::Dense_ta got = nf_dense(sig, rules, table, limit);
      const dense::Dense_ta want = dense::of_term_reg(nf_reg_expanding(sig, rules, limit), table);
      EXPECT_TRUE(got.eps().empty());
      EXPECT_EQ(got.states(), want.states()) << limit;
      EXPECT_EQ(got.finals(), want.finals()) << limit;
      EXPECT_EQ(sorted_rules(got), sorted_rules(want)) << limit;
    }
  }
  // A variable left side blocks every term.
  auto table = std::make_shared<dense::Symbol_table>();
  EXPECT_TRUE(dense::empty(nf_dense(sig, trs({trs_rule(tvar("x"), tfun("a"))}), table)));
}

// Random expressions over random systems of unary and binary symbols with variables: the dense
// automaton accepts the terms of depth at most 3 that the value automaton accepts, is empty
// exactly when it is, and is absent exactly when it is.
TEST(BuildRr1Dense, MatchesTheValueDispatch) {
  const Universe u(small_sig_plus({{"b", 0}}), 3);
  const Signature sig = signature_of(small_sig_plus({{"b", 0}}));
  std::mt19937 rng(17122026);
  int nonempty = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const Rule_sets rs{trs(random_step_rules(rng, 2, true)),
                       trs(random_step_rules(rng, 2, round % 2 == 0))};
    const Rr1_rel s = Random_exprs(rng).set(2);
    const std::optional<Rr1_reg> want = build_rr1_reg(sig, rs, s);
    const std::optional<dense::Dense_ta> got =
        build_rr1_dense(sig, rs, s, std::make_shared<dense::Symbol_table>());
    ASSERT_TRUE(want && got);
    EXPECT_TRUE(got->eps().empty());
    EXPECT_EQ(set_of_dense(u, *got), set_of_reg(u, *want));
    EXPECT_EQ(dense::empty(*got), reg_language_empty(*want));
    nonempty += dense::empty(*got) ? 0 : 1;
  }
  EXPECT_GT(nonempty, 100); // the cases are not mostly trivial
  // A reference to a missing system, at the top or below.
  const Rule_sets one{trs({trs_rule(tfun("f", {tvar("x")}), tfun("a"))})};
  auto table = std::make_shared<dense::Symbol_table>();
  for (const Rr1_rel& s : {R1NF({Fwd(Nat(1))}), R1Union(R1Terms(), R1NF({Bwd(Nat(3))})),
                           R1Proj(Nat(0), R2GTT_Rel(ARoot({Fwd(Nat(2))}), PAny, ESingle))}) {
    EXPECT_FALSE(build_rr1_reg(sig, one, s));
    EXPECT_FALSE(build_rr1_dense(sig, one, s, table));
  }
}

// Whether the normal forms are empty, asked of the constants, against the value automaton's
// emptiness: random systems whose left sides are often a constant or a variable, and the cases
// that decide it (every constant a left side, a constant of the same name with other arity,
// no constant at all).
TEST(NormalFormsEmpty, AgreesWithTheValueAutomaton) {
  std::mt19937 rng(20261218);
  const Signature sig = signature_of(small_sig_plus({{"b", 0}, {"h", 3}}));
  int empties = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const FSet<Trs_rule> rules = trs(random_step_rules(rng, round % 3, round % 2 == 0));
    const bool empty = reg_language_empty(nf_reg(sig, rules));
    empties += empty ? 1 : 0;
    EXPECT_EQ(normal_forms_empty(sig, rules), empty);
  }
  EXPECT_GT(empties, 10);
  struct Case {
    Brute_signature sig;
    std::vector<Trs_rule> rules;
    bool empty;
  };
  const std::vector<Case> cases = {
      {small_sig_plus({{"b", 0}}),
       {trs_rule(tfun("a"), tfun("b")), trs_rule(tfun("b"), tfun("a"))},
       true},
      {small_sig_plus({{"b", 0}}), {trs_rule(tfun("a"), tfun("b"))}, false},
      {small_sig_plus({{"b", 0}}),
       {trs_rule(tfun("a"), tfun("b")), trs_rule(tfun("f", {tfun("b")}), tfun("a"))},
       false},
      {{{"a", 0}, {"a", 1}}, {trs_rule(tfun("a", {tvar("x")}), tvar("x"))}, false},
      {{{"a", 0}, {"a", 1}}, {trs_rule(tfun("a"), tfun("a", {tfun("a")}))}, true},
      {{{"f", 1}}, {}, true},
      {small_sig(), {trs_rule(tvar("x"), tfun("a"))}, true},
      {small_sig(), {}, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Signature s = signature_of(cases[i].sig);
    const FSet<Trs_rule> rules = trs(cases[i].rules);
    EXPECT_EQ(reg_language_empty(nf_reg(s, rules)), cases[i].empty);
    EXPECT_EQ(normal_forms_empty(s, rules), cases[i].empty);
  }
}

} // namespace
} // namespace quorlin::zep::test
