// Symbols of several arguments beside constants, unary and binary ones, with rules that repeat one
// state at most of their positions (the shape of a step under a wide symbol): the indexes built
// per argument position give the plain constructions' results.
#include "checker/automata/reach.hpp"
#include "checker/automata/state_pairs_named.hpp"
#include "checker/relations/composition.hpp"
#include "checker/relations/difference.hpp"
#include "checker/relations/gtt.hpp"
#include "checker/relations/gtt_named.hpp"
#include "checker/relations/relations.hpp"
#include "checker/relations/steps.hpp"
#include "tests/checker/automata/random_ta.hpp"
#include "tests/checker/relations/brute.hpp"
#include "tests/checker/relations/composition_reference.hpp"
#include "tests/checker/relations/literal_steps_reference.hpp"
#include "tests/checker/relations/random_trs.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quorlin::zep::test {
namespace {

const std::vector<std::pair<const char*, int>>& wide_signature() {
  static const std::vector<std::pair<const char*, int>> s = {
      {"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}, {"h", 5}};
  return s;
}

// h(a, .., t, .., a) for a random linear t at a random place, or t itself.
Term<> wide_side(std::mt19937& rng, int& fresh) {
  Term<> t = random_step_term(rng, 1, fresh, true);
  if (rng() % 2) return t;
  std::vector<Term<>> args(5, tfun("a"));
  args[rng() % 5] = std::move(t);
  return tfun("h", std::move(args));
}

// One to three rules over a, b, f, g, now and then with a side under h (or none: h is then only
// in the signature).
std::vector<Trs_rule> wide_rules(std::mt19937& rng) {
  std::vector<Trs_rule> rs = random_step_rules(rng, 2, rng() % 3 != 0);
  if (rng() % 3 != 0) {
    int fresh = 0;
    Term<> l = wide_side(rng, fresh);
    if (l.is_var()) l = tfun("f", {std::move(l)});
    rs.push_back(trs_rule(std::move(l), wide_side(rng, fresh)));
  }
  return rs;
}

constexpr Pos_step kPositions[] = {PRoot, PNonRoot, PAny};
constexpr Ext_step kExtensions[] = {ESingle, EParallel, EStrictParallel};

TEST(WideSymbols, StepAutomataAreTheLiteralOnes) {
  const Signature sig = signature_of(wide_signature());
  std::mt19937 rng(5150);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const Gtt g = root_step_gtt(sig, trs(wide_rules(rng)));
    for (const Gtt& t : {g, gtt_trancl(g), gtt_comp(g, gtt_inverse(g))}) {
      const Root_step_reg full = root_step_automaton(t);
      for (Pos_step pos : kPositions)
        for (Ext_step ext : kExtensions)
          ASSERT_EQ(gtt_step_reg(sig, t, pos, ext), literal_step_reg_of_root(sig, full, pos, ext))
              << int(pos) << " " << int(ext);
    }
  }
}

// Steps, closures and their inverses composed pairwise: the automaton of the literal three-track
// construction, numbering included.
TEST(WideSymbols, CompositionIsTheThreeTrackOne) {
  const Signature sig = signature_of(wide_signature());
  const Gtt_rel root = ARoot({Fwd(Nat(0))});
  const Rr2_rel rels[] = {R2GTT_Rel(root, PAny, ESingle), R2GTT_Rel(GTrancl(root), PAny, EParallel),
                          R2Inv(R2GTT_Rel(root, PAny, ESingle)),
                          R2GTT_Rel(root, PNonRoot, EParallel)};
  std::mt19937 rng(6061);
  int nonempty = 0;
  for (int round = 0; round < 12; ++round) {
    const Rule_sets rs = {trs(wide_rules(rng))};
    std::vector<Rr2_reg> ops;
    for (const Rr2_rel& r : rels) {
      const auto a = build_rr2_reg(sig, rs, r);
      ASSERT_TRUE(a);
      ops.push_back(*a);
    }
    for (std::size_t i = 0; i < ops.size(); ++i)
      for (std::size_t j = 0; j < ops.size(); ++j) {
        const Rr2_reg c = rr2_composition(sig, ops[i], ops[j]);
        ASSERT_EQ(c, composition_reference::rr2_composition_by_tracks(sig, ops[i], ops[j]))
            << "round " << round << ", " << i << " ; " << j;
        nonempty += !reg_language_empty(c);
      }
  }
  EXPECT_GT(nonempty, 100); // the cases are not mostly empty
}

// Random automata with few states, so that wide rules repeat states: the closure pairs are the
// ones their successor function describes, and the difference accepts what one accepts and the
// other does not.
TEST(WideSymbols, ClosurePairsAndDifferences) {
  const std::vector<std::pair<const char*, int>> sig = {{"a", 0}, {"f", 1}, {"g", 2}, {"h", 4}};
  std::vector<Tm<Symbol>> terms;
  for (int d = 1; d <= 2; ++d)
    for (auto& t : terms_up_to(sig, d))
      terms.push_back(std::move(t));
  std::mt19937 gen(808);
  int differ = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const Reg<Nat, Symbol> x = random_reg_over(gen, sig, 3, 2, round % 2 == 0);
    const Reg<Nat, Symbol> y = random_reg_over(gen, sig, 3, 2, round % 3 == 0);
    const Gtt g{x.ta, y.ta};
    EXPECT_EQ(gtt_closure_pairs(g), reach_dfs(delta_start_pairs(g.second.rules, g.first.rules),
                                              [&](const Nat_pair& p, const Visited<Nat_pair>& v) {
                                                return gtt_closure_step(g, p, v);
                                              }));
    const Reg<Nat, Symbol> d = reg_difference(x, y);
    bool some = false;
    for (const auto& t : terms) {
      ASSERT_EQ(accepts(d, t), accepts(x, t) && !accepts(y, t));
      some = some || accepts(d, t);
    }
    EXPECT_EQ(reg_difference_empty(x, y), reg_language_empty(d));
    differ += some;
  }
  EXPECT_GT(differ, 5);
}

} // namespace
} // namespace quorlin::zep::test
