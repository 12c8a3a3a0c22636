// Ground tree transducers: the worked examples with their exact automata, the languages of every
// case against brute-force rewriting, the closure searches against their successor functions,
// and absent results for references to systems that do not exist.
#include "checker/relations/gtt.hpp"
#include "checker/relations/gtt_named.hpp"

#include "base/fatal.hpp"
#include "checker/automata/eps_free.hpp"
#include "checker/automata/reach.hpp"
#include "checker/automata/state_pairs_named.hpp"
#include "checker/relations/gtt_detail.hpp"
#include "checker/relations/gtt_lookup.hpp"
#include "checker/relations/steps.hpp"
#include "tests/checker/automata/random_ta.hpp"
#include "tests/checker/relations/brute.hpp"
#include "tests/checker/relations/gtt_reference.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>

namespace quorlin::zep::test {
namespace {

Gtt_rel root(std::vector<Ftrs> refs) { return ARoot(std::move(refs)); }
Ftrs fwd(int n) { return Fwd(Nat(n)); }
Ftrs bwd(int n) { return Bwd(Nat(n)); }

// Three systems whose rules never make a term deeper (used backwards, never shallower), so no
// rewrite chain between two terms of depth 3 leaves the terms of depth 3.
Rule_sets systems() {
  const Term<> a = tfun("a"), x = tvar("x"), y = tvar("y");
  auto f = [](Term<> t) { return tfun("f", {std::move(t)}); };
  auto g = [](Term<> s, Term<> t) { return tfun("g", {std::move(s), std::move(t)}); };
  return {trs({trs_rule(f(x), a), trs_rule(g(a, x), f(a)), trs_rule(f(f(a)), g(a, a))}),
          trs({trs_rule(g(x, f(y)), f(a)), trs_rule(f(a), a)}),
          trs({trs_rule(x, a), trs_rule(f(a), g(a, a))})};
}

// What brute force knows of an expression: the relation at the root (for anchored cases) and the
// relation of parallel steps anywhere.
struct Expected {
  std::optional<Rel> anchored;
  std::optional<Rel> parallel;
};

Expected brute(const Universe& u, const Rule_sets& rs, const Gtt_rel& g) {
  auto from_anchored = [&u](std::optional<Rel> r) {
    Expected e{std::move(r), std::nullopt};
    if (e.anchored) e.parallel = step_rel(u, *e.anchored, PAny, EParallel);
    return e;
  };
  switch (g.alt()) {
  case Gtt_alt::ARoot:
    return from_anchored(root_rel(u, *gtt_index_lookup(rs, g.refs())));
  case Gtt_alt::GInv: {
    Expected e = brute(u, rs, g.arg());
    if (e.anchored) e.anchored = inverse_rel(*e.anchored);
    if (e.parallel) e.parallel = inverse_rel(*e.parallel);
    return e;
  }
  case Gtt_alt::AUnion: {
    Expected l = brute(u, rs, g.left()), r = brute(u, rs, g.right());
    if (!l.anchored || !r.anchored) return {};
    return from_anchored(union_rel(*l.anchored, *r.anchored));
  }
  case Gtt_alt::ATrancl: {
    Expected e = brute(u, rs, g.arg());
    if (!e.anchored) return {};
    return from_anchored(trancl_rel(*e.anchored));
  }
  case Gtt_alt::GTrancl: {
    Expected e = brute(u, rs, g.arg());
    if (!e.parallel) return {};
    return Expected{std::nullopt, rtrancl_rel(u, *e.parallel)};
  }
  case Gtt_alt::AComp: {
    Expected l = brute(u, rs, g.left()), r = brute(u, rs, g.right());
    if (!l.anchored || !r.anchored) return {};
    return from_anchored(compose_rel(*l.anchored, *r.anchored));
  }
  case Gtt_alt::GComp: {
    Expected l = brute(u, rs, g.left()), r = brute(u, rs, g.right());
    if (!l.parallel || !r.parallel) return {};
    return Expected{std::nullopt, compose_rel(*l.parallel, *r.parallel)};
  }
  }
  return {};
}

const Pos_step kPositions[] = {PRoot, PNonRoot, PAny};
const Ext_step kExtensions[] = {ESingle, EParallel, EStrictParallel};

// Every case's transducer relates what brute force relates, at the root and through every step
// automaton; every transducer is epsilon-free and numbered 0 .. n-1.
TEST(BuildGttPair, LanguagesMatchBruteForce) {
  const Rule_sets rs = systems();
  const Signature sig = signature_of(small_sig());
  const Universe u(small_sig(), 3);
  const Gtt_rel f0 = root({fwd(0)}), f1 = root({fwd(1)}), f2 = root({fwd(2)});
  const Gtt_rel b0 = root({bwd(0)}), b1 = root({bwd(1)}), b2 = root({bwd(2)});
  const std::pair<const char*, Gtt_rel> cases[] = {
      {"root of no system", root({})},
      {"root fwd 0", f0},
      {"root bwd 0", b0},
      {"root fwd 0, fwd 1", root({fwd(0), fwd(1)})},
      {"root fwd 0 twice", root({fwd(0), fwd(0)})},
      {"root fwd 2 (variable left side)", f2},
      {"root bwd 2 (variable right side)", b2},
      {"inverse", GInv(f1)},
      {"union", AUnion(f0, f2)},
      {"anchored closure", ATrancl(root({fwd(0), fwd(1)}))},
      {"anchored closure backwards", ATrancl(b1)},
      {"anchored closure of a union", ATrancl(AUnion(f0, f1))},
      {"closure", GTrancl(f0)},
      {"closure backwards", GTrancl(root({bwd(0), bwd(1)}))},
      {"closure, variable left side", GTrancl(f2)},
      {"anchored composition", AComp(f0, f1)},
      {"anchored composition fwd then bwd", AComp(f0, b2)},
      {"anchored composition backwards", AComp(b1, b0)},
      {"composition", GComp(f0, f1)},
      {"composition fwd then bwd", GComp(f1, b0)},
      {"closure of a composition", GTrancl(GComp(f0, f1))},
      {"inverse of a closure", GInv(GTrancl(f1))},
      {"anchored closure of an anchored composition", ATrancl(AComp(f0, f1))},
      {"composition of closures", GComp(GTrancl(f0), GInv(b1))},
      {"closure of an anchored closure", GTrancl(ATrancl(f0))},
  };
  for (const auto& [name, expr] : cases) {
    SCOPED_TRACE(name);
    const std::optional<Gtt> g = build_gtt_pair(sig, rs, expr);
    ASSERT_TRUE(g.has_value());
    EXPECT_TRUE(epsilon_free(*g));
    const FSet<Nat> states = sup_set(ta_states(g->first), ta_states(g->second));
    for (std::size_t i = 0; i < states.size(); ++i)
      ASSERT_EQ(states.elements()[i], Nat(i));
    const Expected want = brute(u, rs, expr);
    ASSERT_TRUE(want.anchored || want.parallel);
    if (want.anchored) {
      EXPECT_EQ(rel_diff(u, rel_of_gtt(u, *g), *want.anchored), "");
      for (Pos_step pos : kPositions)
        for (Ext_step ext : kExtensions)
          EXPECT_EQ(rel_diff(u, rel_of_reg(u, gtt_step_reg(sig, *g, pos, ext)),
                             step_rel(u, *want.anchored, pos, ext)),
                    "")
              << "position " << int(pos) << " extension " << int(ext);
    }
    if (want.parallel) {
      EXPECT_EQ(rel_diff(u, rel_of_reg(u, any_parallel_reg(sig, *g)), *want.parallel), "");
    }
  }
}

// The worked example: F = {a, f/1}, R = {f(x) -> a}.
TEST(BuildGttPair, RootStepsOfOneRule) {
  const Signature sig = signature_of({{"a", 0}, {"f", 1}});
  const Rule_sets rs{trs({trs_rule(tfun("f", {tvar("x")}), tfun("a"))})};
  const std::optional<Gtt> g = build_gtt_pair(sig, rs, root({fwd(0)}));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->first,
            TA(rules({rule("a", {}, 0), rule("f", {0}, 0), rule("f", {0}, 1), rule("f", {0}, 3)}),
               eps({})));
  EXPECT_EQ(g->second, TA(rules({rule("a", {}, 2), rule("a", {}, 3), rule("f", {2}, 2)}), eps({})));
}

// No rules: one Bot state per side, nothing related.
TEST(BuildGttPair, RootOfNoSystem) {
  const Signature sig = signature_of(small_sig());
  const std::optional<Gtt> g = build_gtt_pair(sig, {}, root({}));
  ASSERT_TRUE(g);
  EXPECT_EQ(ta_states(g->first), nats({0}));
  EXPECT_EQ(ta_states(g->second), nats({1}));
}

// With a -> b and b -> c over the constants a, b, c, both closures relate (a, b), (b, c) and
// (a, c); with {a -> b} and {b -> c}, the anchored composition relates (a, c) only and the
// general one all three.
TEST(BuildGttPair, ClosuresAndCompositionsOfConstants) {
  const Brute_signature abc{{"a", 0}, {"b", 0}, {"c", 0}};
  const Signature sig = signature_of(abc);
  const Universe u(abc, 1);
  const Term<> a = tfun("a"), b = tfun("b"), c = tfun("c");
  const Rule_sets one{trs({trs_rule(a, b), trs_rule(b, c)})};
  const Rule_sets two{trs({trs_rule(a, b)}), trs({trs_rule(b, c)})};
  Rel chain(u.size()), last(u.size());
  chain.set(0, 1);
  chain.set(1, 2);
  chain.set(0, 2);
  last.set(0, 2);
  EXPECT_EQ(rel_of_gtt(u, *build_gtt_pair(sig, one, ATrancl(root({fwd(0)})))), chain);
  EXPECT_EQ(rel_of_gtt(u, *build_gtt_pair(sig, one, GTrancl(root({fwd(0)})))), chain);
  EXPECT_EQ(rel_of_gtt(u, *build_gtt_pair(sig, two, AComp(root({fwd(0)}), root({fwd(1)})))), last);
  EXPECT_EQ(rel_of_gtt(u, *build_gtt_pair(sig, two, GComp(root({fwd(0)}), root({fwd(1)})))), chain);
}

// Structural facts: a double inverse is the pair itself, a union with itself doubles the
// states, the general closure keeps the state numbers.
TEST(BuildGttPair, InverseUnionAndClosureShapes) {
  const Signature sig = signature_of(small_sig());
  const Rule_sets rs = systems();
  const Gtt g = *build_gtt_pair(sig, rs, root({fwd(0), bwd(1)}));
  EXPECT_EQ(*build_gtt_pair(sig, rs, GInv(GInv(root({fwd(0), bwd(1)})))), g);
  const Gtt inv = *build_gtt_pair(sig, rs, GInv(root({fwd(0), bwd(1)})));
  EXPECT_EQ(inv.first, g.second);
  EXPECT_EQ(inv.second, g.first);
  const auto count = [](const Gtt& x) {
    return sup_set(ta_states(x.first), ta_states(x.second)).size();
  };
  EXPECT_EQ(count(*build_gtt_pair(sig, rs, AUnion(root({fwd(0)}), root({fwd(0)})))),
            2 * count(*build_gtt_pair(sig, rs, root({fwd(0)}))));
  const Gtt closed = *build_gtt_pair(sig, rs, GTrancl(root({fwd(0), bwd(1)})));
  EXPECT_TRUE(subset_eq(sup_set(ta_states(closed.first), ta_states(closed.second)),
                        sup_set(ta_states(g.first), ta_states(g.second))));
}

// A reference one past the last system, or far beyond it, is absent at every depth, also when
// only the second operand of a binary case holds it.
TEST(BuildGttPair, InvalidReferenceIsAbsentAtEveryDepth) {
  const Signature sig = signature_of(small_sig());
  const Rule_sets rs = systems();
  const Gtt_rel ok = root({fwd(0)});
  for (const Gtt_rel& bad : {root({fwd(3)}), root({fwd(0), bwd(3)}), root({bwd(1000000)})}) {
    Gtt_rel e = bad;
    for (int depth = 0; depth < 8; ++depth) {
      EXPECT_FALSE(build_gtt_pair(sig, rs, e).has_value()) << depth;
      switch (depth % 7) {
      case 0:
        e = GInv(e);
        break;
      case 1:
        e = AUnion(ok, e);
        break;
      case 2:
        e = ATrancl(e);
        break;
      case 3:
        e = GTrancl(e);
        break;
      case 4:
        e = AComp(e, ok);
        break;
      case 5:
        e = GComp(ok, e);
        break;
      default:
        e = AUnion(e, ok);
        break;
      }
    }
  }
  EXPECT_FALSE(build_gtt_pair(sig, {}, root({fwd(0)})).has_value());
}

// Deep and shared expressions are built without deep recursion and each shared part once.
TEST(BuildGttPair, DeepSharedExpression) {
  const Signature sig = signature_of(small_sig());
  const Rule_sets rs = systems();
  Gtt_rel e = root({fwd(1)});
  for (int i = 0; i < 20000; ++i)
    e = GInv(e);
  EXPECT_EQ(*build_gtt_pair(sig, rs, e), *build_gtt_pair(sig, rs, root({fwd(1)})));
  const Gtt one = *build_gtt_pair(sig, rs, root({fwd(1)}));
  EXPECT_EQ(*build_gtt_pair(sig, rs, AUnion(e, e)), gtt_union(one, one));
  Gtt_rel c = root({fwd(1)});
  for (int i = 0; i < 5000; ++i)
    c = GTrancl(c);
  EXPECT_EQ(*build_gtt_pair(sig, rs, c), *build_gtt_pair(sig, rs, GTrancl(root({fwd(1)}))));
}

// The indexed closures compute the sets their successor functions describe, on random pairs
// with epsilon pairs.
TEST(ClosurePairs, MatchTheirSuccessorSearches) {
  std::mt19937 gen(11);
  for (int round = 0; round < 40; ++round) {
    const Gtt g{random_reg(gen, 5, 2, round % 2 == 0).ta, random_reg(gen, 5, 2, round % 3 == 0).ta};
    const Nat_pairs s0 = gtt_interface_pairs(g);
    EXPECT_EQ(s0, reach_dfs(delta_start_pairs(g.second.rules, g.first.rules),
                            [&](const Nat_pair& x, const Visited<Nat_pair>& v) {
                              return match_rules(g.second.rules, g.second.eps, g.first.rules,
                                                 g.first.eps, x, v);
                            }));
    std::vector<Nat_pair> starts;
    for (const Nat& q : inf_set(ta_states(g.first), ta_states(g.second)))
      starts.emplace_back(q, q);
    EXPECT_EQ(anchored_closure_pairs(g),
              reach_dfs(starts,
                        [&](const Nat_pair& x, const Visited<Nat_pair>& v) {
                          return anchored_closure_step(s0, x, v);
                        }))
        << round;
    EXPECT_EQ(gtt_closure_pairs(g), reach_dfs(delta_start_pairs(g.second.rules, g.first.rules),
                                              [&](const Nat_pair& x, const Visited<Nat_pair>& v) {
                                                return gtt_closure_step(g, x, v);
                                              }))
        << round;
    // The closure folds the pairs (and each side's epsilon pairs) into the rules exactly as the
    // one-step elimination over the sets of pairs does.
    const Nat_pairs d = gtt_closure_pairs(g);
    const Gtt literal{eps_free_ta(sup_set(g.first.eps, d), g.first),
                      eps_free_ta(sup_set(g.second.eps, gtt_detail::inverse_pairs(d)), g.second)};
    EXPECT_EQ(gtt_trancl(g), literal) << round;
  }
}

// With many states the closure joins through lists instead of bit rows, and keeps the pairs it
// found in a hash set instead of a bit table: the same pairs, epsilon pairs of either side
// included. The extra states form a chain that no ground term reaches, so they add no pair.
TEST(ClosurePairs, ManyStatesJoinThroughLists) {
  std::mt19937 gen(17);
  for (int round = 0; round < 4; ++round) {
    const Gtt g{random_reg(gen, 5, 2, round % 2 == 0).ta, random_reg(gen, 5, 2, round > 1).ta};
    std::vector<NRule> chain(g.first.rules.begin(), g.first.rules.end());
    for (int i = 0; i < 17000; ++i)
      chain.push_back(rule("f", {1000 + i}, 1001 + i));
    const Gtt big{TA(rules(std::move(chain)), g.first.eps), g.second};
    EXPECT_EQ(gtt_closure_pairs(big), gtt_closure_pairs(g)) << round;
  }
}

TEST(PatternAutomaton, PatternsAndBot) {
  const Signature sig = signature_of({{"a", 0}, {"f", 1}});
  const auto pa = pattern_automaton(sig, {tfun("f", {tvar("x")}), tvar("y")});
  const Bot_term<> fb = BFun(sym("f"), {Bot()});
  EXPECT_EQ(pa.rules, (FSet<Ta_rule<Bot_term<>, Symbol>>::from_list(
                          {TA_rule(sym("a"), std::vector<Bot_term<>>{}, Bot()),
                           TA_rule(sym("f"), std::vector<Bot_term<>>{Bot()}, Bot()),
                           TA_rule(sym("f"), std::vector<Bot_term<>>{Bot()}, fb)})));
  EXPECT_TRUE(pa.eps.empty());
  EXPECT_EQ(term_to_ta_rule(fb), TA_rule(sym("f"), std::vector<Bot_term<>>{Bot()}, fb));
  EXPECT_THROW(term_to_ta_rule(Bot()), FatalError);
}

// Random systems, ground and not, variables on either side, deep and shared subterms: the root
// pair over interned patterns is the one over sorted pattern values, state numbers included.
TEST(RootStepGtt, MatchesSortedPatternConstruction) {
  std::mt19937 rng(1216);
  const char* consts[] = {"a", "b"};
  std::function<Term<>(int, int&)> gen = [&](int depth, int& fresh) -> Term<> {
    const unsigned pick = rng() % 10;
    if (pick < 2) return tvar(("x" + std::to_string(fresh++)).c_str());
    if (depth == 0 || pick < 5) return tfun(consts[rng() % 2]);
    if (pick < 7) return tfun("f", {gen(depth - 1, fresh)});
    if (pick < 9) return tfun("g", {gen(depth - 1, fresh), gen(depth - 1, fresh)});
    return tfun("h", {gen(depth - 1, fresh), gen(depth - 1, fresh), gen(depth - 1, fresh)});
  };
  const std::vector<Signature> sigs = {
      signature_of({{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}, {"h", 3}}),
      signature_of({{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}, {"h", 3}, {"k", 4}}), Signature()};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::vector<Trs_rule> rs;
    const int n = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < n; ++k) {
      int fresh = 0;
      const Term<> l = gen(4, fresh);
      rs.push_back(trs_rule(l, rng() % 4 == 0 ? l : gen(4, fresh)));
    }
    const FSet<Trs_rule> rules = trs(rs);
    const Signature& sig = sigs[static_cast<std::size_t>(round) % sigs.size()];
    EXPECT_EQ(root_step_gtt(sig, rules), gtt_reference::root_step_gtt_reference(sig, rules));
  }
}

} // namespace
} // namespace quorlin::zep::test
