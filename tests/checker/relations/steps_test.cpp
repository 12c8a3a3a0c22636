// Step automata: the examples of each position with their accepted and rejected pairs, and the
// languages of every position and extension against brute force over other signatures.
#include "checker/relations/steps.hpp"

#include "base/fatal.hpp"
#include "checker/automata/reach.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/trim.hpp"
#include "checker/relations/dense_steps.hpp"
#include "checker/relations/gtt.hpp"
#include "checker/relations/root_step.hpp"
#include "tests/checker/automata/random_ta.hpp"
#include "tests/checker/relations/brute.hpp"
#include "tests/checker/relations/literal_steps_reference.hpp"
#include "tests/checker/relations/random_trs.hpp"

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace quorlin::zep::test {
namespace {

const Pos_step kPositions[] = {PRoot, PNonRoot, PAny};
const Ext_step kExtensions[] = {ESingle, EParallel, EStrictParallel};

// The root-step transducer of a rule set over a signature.
Gtt gtt_of(const Brute_signature& sig, const FSet<Trs_rule>& rules) {
  return root_step_gtt(signature_of(sig), rules);
}

// Every position and extension against brute force, the rules used forwards and backwards.
void expect_all_steps(const Brute_signature& sig, int depth, const FSet<Trs_rule>& rules) {
  const Universe u(sig, depth);
  for (const FSet<Trs_rule>& rs : {rules, backwards(rules)}) {
    const Gtt g = gtt_of(sig, rs);
    const Rel root = root_rel(u, rs);
    for (Pos_step pos : kPositions)
      for (Ext_step ext : kExtensions)
        EXPECT_EQ(rel_diff(u, rel_of_reg(u, gtt_step_reg(signature_of(sig), g, pos, ext)),
                           step_rel(u, root, pos, ext)),
                  "")
            << "position " << int(pos) << " extension " << int(ext);
  }
}

TEST(StepAutomata, ConstantsOnly) {
  expect_all_steps({{"a", 0}, {"b", 0}}, 1, trs({trs_rule(tfun("a"), tfun("b"))}));
  // Below the root there is nothing, or only equality.
  const Brute_signature ab{{"a", 0}, {"b", 0}};
  const Gtt g = gtt_of(ab, trs({trs_rule(tfun("a"), tfun("b"))}));
  EXPECT_TRUE(nonroot_step_reg(signature_of(ab), g).ta.rules.empty());
  EXPECT_TRUE(nonroot_strict_parallel_reg(signature_of(ab), g).ta.rules.empty());
}

TEST(StepAutomata, TernaryAndUnarySymbols) {
  const Brute_signature sig{{"a", 0}, {"f", 1}, {"h", 3}};
  expect_all_steps(
      sig, 3,
      trs({trs_rule(tfun("h", {tvar("x"), tfun("a"), tvar("y")}), tfun("f", {tfun("a")})),
           trs_rule(tfun("f", {tvar("z")}), tfun("a"))}));
}

TEST(StepAutomata, ExtraConstant) {
  expect_all_steps(small_sig_plus({{"b", 0}}), 2,
                   trs({trs_rule(tfun("a"), tfun("b")),
                        trs_rule(tfun("g", {tvar("x"), tfun("b")}), tvar("y"))}));
}

// The anchored relation {(a, b)} over {a, b, f/2}, at each position.
TEST(StepAutomata, OneGroundStepAtEachPosition) {
  const Brute_signature sig{{"a", 0}, {"b", 0}, {"f", 2}};
  const Signature fs = signature_of(sig);
  const Gtt g = gtt_of(sig, trs({trs_rule(tfun("a"), tfun("b"))}));
  const Tm<Symbol> a = tm("a"), b = tm("b");
  const Tm<Symbol> faa = tm("f", {a, a}), fba = tm("f", {b, a}), fbb = tm("f", {b, b});
  const Tm<Symbol> deep_a = tm("f", {faa, a}), deep_b = tm("f", {fba, a});
  struct Case {
    Pos_step pos;
    Ext_step ext;
    Tm<Symbol> s, t;
    bool want;
  };
  const Case cases[] = {
      {PNonRoot, ESingle, faa, fba, true},
      {PNonRoot, ESingle, a, b, false},
      {PNonRoot, ESingle, faa, fbb, false},
      {PNonRoot, EStrictParallel, faa, fbb, true},
      {PNonRoot, EStrictParallel, faa, fba, true},
      {PNonRoot, EStrictParallel, faa, faa, false},
      {PNonRoot, EParallel, faa, fbb, true},
      {PNonRoot, EParallel, faa, faa, true},
      {PNonRoot, EParallel, a, a, true},
      {PNonRoot, EParallel, a, b, false},
      {PAny, ESingle, a, b, true},
      {PAny, ESingle, faa, fba, true},
      {PAny, ESingle, faa, fbb, false},
      {PAny, ESingle, a, a, false},
      {PAny, EStrictParallel, a, b, true},
      {PAny, EStrictParallel, faa, fbb, true},
      {PAny, EStrictParallel, a, a, false},
      {PAny, EParallel, faa, fbb, true},
      {PAny, EParallel, a, a, true},
      {PAny, EParallel, faa, faa, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(accepts_pair(gtt_step_reg(fs, g, c.pos, c.ext), c.s, c.t), c.want)
        << int(c.pos) << " " << int(c.ext) << " " << show(c.s) << " " << show(c.t);
  for (Pos_step pos : {PNonRoot, PAny})
    for (Ext_step ext : kExtensions)
      EXPECT_TRUE(accepts_pair(gtt_step_reg(fs, g, pos, ext), deep_a, deep_b));
}

TEST(StepAutomata, RootSteps) {
  const Brute_signature sig{{"a", 0}, {"f", 1}, {"g", 1}};
  const Signature fs = signature_of(sig);
  const Gtt g = gtt_of(sig, trs({trs_rule(tfun("f", {tfun("a")}), tfun("a"))}));
  const Tm<Symbol> a = tm("a"), fa = tm("f", {a});
  // Strictly parallel steps at the root are single steps: the same automaton.
  EXPECT_EQ(gtt_step_reg(fs, g, PRoot, EStrictParallel), gtt_step_reg(fs, g, PRoot, ESingle));
  EXPECT_TRUE(accepts_pair(root_step_reg(g), fa, a));
  EXPECT_FALSE(accepts_pair(root_step_reg(g), tm("g", {fa}), tm("g", {a})));
  EXPECT_FALSE(accepts_pair(root_step_reg(g), a, a));
  EXPECT_TRUE(accepts_pair(root_parallel_reg(fs, g), fa, a));
  EXPECT_TRUE(accepts_pair(root_parallel_reg(fs, g), a, a));
  EXPECT_TRUE(accepts_pair(root_parallel_reg(fs, g), fa, fa));
  EXPECT_FALSE(accepts_pair(root_parallel_reg(fs, g), tm("g", {fa}), tm("g", {a})));
}

// A transducer without rules: no steps; parallel steps are equality, and nothing at all over
// the empty signature.
TEST(StepAutomata, NoRules) {
  const Brute_signature sig = small_sig();
  const Universe u(sig, 3);
  const Gtt none{};
  for (Pos_step pos : kPositions) {
    EXPECT_TRUE(reg_language_empty(gtt_step_reg(signature_of(sig), none, pos, ESingle)));
    EXPECT_TRUE(reg_language_empty(gtt_step_reg(signature_of(sig), none, pos, EStrictParallel)));
    EXPECT_EQ(rel_of_reg(u, gtt_step_reg(signature_of(sig), none, pos, EParallel)),
              identity_rel(u));
    EXPECT_TRUE(reg_language_empty(gtt_step_reg(Signature(), none, pos, EParallel)));
  }
}

// Results are relabelled to 0 .. n-1 and have no epsilon pairs.
TEST(StepAutomata, ResultsAreNumberedAndEpsilonFree) {
  const Gtt g = gtt_of(small_sig(), trs({trs_rule(tfun("f", {tvar("x")}), tfun("a"))}));
  for (Pos_step pos : kPositions)
    for (Ext_step ext : kExtensions) {
      const Rr2_reg r = gtt_step_reg(signature_of(small_sig()), g, pos, ext);
      EXPECT_TRUE(r.ta.eps.empty());
      const FSet<Nat> states = ta_states(r.ta);
      for (std::size_t i = 0; i < states.size(); ++i)
        EXPECT_EQ(states.elements()[i], Nat(i));
    }
}

// The step constructions take epsilon-free transducers, as `build_gtt_pair` makes them; debug
// builds refuse others, which the literal constructions take by name.
TEST(StepAutomata, TransducersWithEpsilonPairsAreRefusedInDebugBuilds) {
  const Signature sig = signature_of(small_sig());
  Gtt g = gtt_of(small_sig(), trs({trs_rule(tfun("f", {tvar("x")}), tfun("a"))}));
  g.first = TA(g.first.rules, FSet<std::pair<Nat, Nat>>::singleton({Nat(0), Nat(1)}));
  EXPECT_FALSE(reg_language_empty(literal_gtt_step_reg(sig, g, PAny, ESingle)));
#ifndef NDEBUG
  EXPECT_THROW(gtt_step_reg(sig, g, PAny, ESingle), FatalError);
  EXPECT_THROW(root_step_reg(g), FatalError);
  EXPECT_THROW(
      gtt_step_dense(sig, g, PAny, EParallel, std::make_shared<dense::Symbol_table>(), false),
      FatalError);
#endif
}

} // namespace
} // namespace quorlin::zep::test

namespace quorlin::zep::test {
namespace {

// Every step automaton is the one built from the full root-step automaton, on random
// transducers with epsilon pairs.
TEST(StepsOfTheFullRootStep, SameAutomataWithEpsilonPairs) {
  std::mt19937 gen(23);
  const Signature sig = signature_of({{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}});
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const Gtt g{random_reg(gen, 5, 2, round % 2 == 0).ta, random_reg(gen, 5, 2, round % 3 == 0).ta};
    const Root_step_reg full = root_step_automaton(g);
    // The step constructions take epsilon-free transducers; the others are asked for by name.
    for (Pos_step pos : kPositions)
      for (Ext_step ext : kExtensions)
        EXPECT_EQ(epsilon_free(g) ? gtt_step_reg(sig, g, pos, ext)
                                  : literal_gtt_step_reg(sig, g, pos, ext),
                  literal_step_reg_of_root(sig, full, pos, ext))
            << int(pos) << " " << int(ext);
  }
}

} // namespace
} // namespace quorlin::zep::test

namespace quorlin::zep::test {
namespace {

// The dense step constructions give the literal constructions' automata exactly (rules, final
// states, numbering), on random systems (ground and left-linear, constants, unary and binary
// symbols, signatures with symbols the rules do not use, or only constants) and on the
// transducers of their closures and compositions.
TEST(DenseSteps, SameAutomataAsTheLiteralConstructions) {
  const Signature sigs[] = {signature_of({{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}}),
                            signature_of({{"a", 0}, {"b", 0}, {"c", 0}, {"f", 1}, {"g", 2}}),
                            signature_of({{"a", 0}, {"b", 0}})};
  std::mt19937 rng(1216);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const Signature& sig = sigs[round % 3];
    const bool constants_only = round % 3 == 2;
    const std::vector<Trs_rule> rs =
        random_step_rules(rng, constants_only ? 0 : 2, !constants_only && round % 4 != 0);
    const Gtt g = root_step_gtt(sig, trs(rs));
    const Gtt gtts[] = {g, gtt_trancl(g), gtt_comp(g, gtt_inverse(g)), gtt_anchored_trancl(g)};
    for (const Gtt& t : gtts) {
      ASSERT_TRUE(epsilon_free(t));
      const Root_step_reg full = root_step_automaton(t);
      EXPECT_EQ(root_step_reg(t), literal_step_reg_of_root(sig, full, PRoot, ESingle));
      EXPECT_EQ(any_parallel_reg(sig, t), literal_step_reg_of_root(sig, full, PAny, EParallel));
      for (Pos_step pos : kPositions)
        for (Ext_step ext : kExtensions)
          EXPECT_EQ(gtt_step_reg(sig, t, pos, ext), literal_step_reg_of_root(sig, full, pos, ext))
              << int(pos) << " " << int(ext);
    }
  }
}

// Every way of ordering the rules gives the same automaton: keys of 64 and of 128 bits, rules
// too wide for one packed key (sorted by comparison), and rules given several times or sent to one
// target (gathered in a hash table before sorting).
TEST(DenseSteps, EverySortPathAgrees) {
  using dense_steps::Sort_path;
  const Signature sig = signature_of({{"a", 0}, {"f", 1}, {"g", 2}, {"h", 3}});
  const Gtt g = gtt_trancl(root_step_gtt(
      sig, trs({trs_rule(tfun("h", {tvar("x"), tfun("a"), tfun("f", {tvar("y")})}), tfun("a")),
                trs_rule(tfun("g", {tfun("a"), tvar("z")}), tfun("f", {tfun("a")}))})));
  const dense::Dense_ta r = dense_steps::dense_root_step(g, &sig);
  ASSERT_NE(r.rule_count(), 0u);
  dense_steps::Selection all;
  for (uint32_t k = 0; k < r.rule_count(); ++k)
    all.rule.push_back(k);
  all.target = r.targets();
  dense_steps::Selection twice = all;
  twice.rule.insert(twice.rule.end(), all.rule.rbegin(), all.rule.rend());
  twice.target.insert(twice.target.end(), all.target.rbegin(), all.target.rend());
  dense_steps::Selection one_target = twice;
  std::fill(one_target.target.begin(), one_target.target.end(), r.finals().front());
  const Rr2_reg expected = root_step_reg(g);
  const Rr2_reg collapsed = dense_steps::to_reg(r, one_target, Sort_path::comparison);
  EXPECT_LT(collapsed.ta.rules.size(), expected.ta.rules.size());
  for (Sort_path path : {Sort_path::automatic, Sort_path::radix, Sort_path::hashed, Sort_path::wide,
                         Sort_path::comparison}) {
    SCOPED_TRACE(static_cast<int>(path));
    EXPECT_EQ(dense_steps::to_reg(r, all, path), expected);
    EXPECT_EQ(dense_steps::to_reg(r, twice, path), expected);
    EXPECT_EQ(dense_steps::to_reg(r, one_target, path), collapsed);
  }
}

} // namespace
} // namespace quorlin::zep::test
