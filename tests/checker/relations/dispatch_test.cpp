// The dispatches over relation and term-set expressions: every alternative, absent results for
// references beyond the given systems at any depth, and the difference and composition of step
// relations against brute force.
#include "checker/relations/composition.hpp"
#include "checker/relations/difference.hpp"
#include "checker/relations/gtt.hpp"
#include "checker/relations/relations.hpp"
#include "checker/relations/root_step.hpp"
#include "checker/relations/steps.hpp"
#include "checker/relations/term_sets.hpp"

#include "checker/automata/reach.hpp"
#include "tests/checker/relations/brute.hpp"
#include "tests/checker/relations/composition_reference.hpp"
#include "tests/checker/relations/print.hpp"
#include "tests/checker/relations/random_pair.hpp"
#include "tests/checker/relations/random_trs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include <string>
#include <vector>

namespace quorlin::zep::test {
namespace {

using PRule = Ta_rule<Nat, Pair_symbol>;

Opt_symbol o(const char* f) { return f ? Opt_symbol(sym(f)) : Opt_symbol(); }

Rr2_reg preg(std::vector<int> fin, std::vector<PRule> rs) {
  return make_reg(nats(std::move(fin)), TA(FSet<PRule>::from_list(std::move(rs)), eps({})));
}

Rr2_rel step(int k, Pos_step pos = PAny, Ext_step ext = ESingle) {
  return R2GTT_Rel(ARoot({Fwd(Nat(k))}), pos, ext);
}
Rr2_rel steps(int k) { return R2GTT_Rel(GTrancl(ARoot({Fwd(Nat(k))})), PAny, EParallel); }

// ---- Absent results -----------------------------------------------------------------------------

TEST(Dispatch, ReferenceBeyondTheSystemsIsAbsentAtAnyDepth) {
  const Signature sig = signature_of(small_sig());
  const Rule_sets rs = {trs({trs_rule(tfun("f", {tfun("a")}), tfun("a"))}),
                        trs({trs_rule(tfun("a"), tfun("f", {tfun("a")}))})};
  const Rr2_rel bad = step(2);
  const Rr1_rel bad_nf = R1NF({Fwd(Nat(0)), Bwd(Nat(7))});
  const std::vector<Rr2_rel> absent2 = {
      bad,
      R2Inv(bad),
      R2Diag(bad_nf),
      R2Prod(R1Terms(), bad_nf),
      R2Prod(bad_nf, R1Terms()),
      R2Union(bad, step(0)),
      R2Union(step(0), bad),
      R2Inter(step(1), R2Inv(bad)),
      R2Diff(step(0), R2Comp(step(1), R2Diff(steps(0), bad))),
      R2Comp(R2Diag(R1Proj(Nat(1), bad)), step(0)),
      R2Comp(step(0), R2Diag(R1Inf(bad))),
  };
  for (std::size_t i = 0; i < absent2.size(); ++i)
    EXPECT_FALSE(build_rr2_reg(sig, rs, absent2[i])) << i;
  const std::vector<Rr1_rel> absent1 = {
      bad_nf,
      R1Inf(bad),
      R1Proj(Nat(0), bad),
      R1Union(bad_nf, R1Terms()),
      R1Inter(R1Terms(), bad_nf),
      R1Diff(R1Terms(), R1Union(R1NF({Fwd(Nat(1))}), R1Proj(Nat(3), R2Inv(bad)))),
  };
  for (std::size_t i = 0; i < absent1.size(); ++i)
    EXPECT_FALSE(build_rr1_reg(sig, rs, absent1[i])) << i;
  // With no systems at all every reference is out of range; expressions without one build.
  EXPECT_FALSE(build_rr2_reg(sig, {}, step(0)));
  EXPECT_TRUE(build_rr2_reg(sig, {}, R2Diag(R1Terms())));
  EXPECT_TRUE(build_rr1_reg(sig, {}, R1NF({})));
}

// Expressions nested far deeper than any recursion could follow, with a bad reference at the
// bottom or none at all.
TEST(Dispatch, DeepExpressionsNeedNoRecursion) {
  const Signature sig = signature_of(small_sig());
  const Rule_sets rs = {trs({trs_rule(tfun("f", {tfun("a")}), tfun("a"))})};
  Rr2_rel deep_bad = step(1);
  Rr2_rel deep_good = step(0);
  Rr1_rel deep_set = R1Terms();
  for (int i = 0; i < 20000; ++i) {
    deep_bad = R2Inv(deep_bad);
    deep_good = R2Inv(deep_good);
    deep_set = R1Inter(R1Terms(), deep_set);
  }
  EXPECT_FALSE(build_rr2_reg(sig, rs, deep_bad));
  const auto good = build_rr2_reg(sig, rs, deep_good);
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, *build_rr2_reg(sig, rs, step(0)));
  EXPECT_EQ(build_rr1_reg(sig, rs, deep_set), build_rr1_reg(sig, rs, R1Terms()));
}

// A shared subexpression is built once per node: 60 levels of sharing would be 2^60 paths.
TEST(Dispatch, SharedSubexpressionsAreBuiltOnce) {
  const Signature sig = signature_of(small_sig());
  Rr1_rel s = R1Terms();
  for (int i = 0; i < 60; ++i)
    s = R1Inter(s, R1Proj(Nat(0), R2Inter(R2Diag(s), R2Diag(s))));
  const auto r = build_rr1_reg(sig, {}, s);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, terms_reg(sig));
}

// ---- Every alternative against brute force ----------------------------------------------------

struct Brute_case {
  std::string name;
  Rr2_rel expr;
  Rel want;
};

// Rules that never make a term deeper keep every closure inside the universe.
TEST(Dispatch, RelationsMatchBruteForce) {
  const Universe u(small_sig(), 3);
  const Signature sig = signature_of(small_sig());
  const Term<> a = tfun("a"), x = tvar("x"), y = tvar("y");
  const Rule_sets rs = {
      trs({trs_rule(tfun("f", {a}), a), trs_rule(tfun("g", {x, a}), tfun("f", {a}))}),
      trs({trs_rule(tfun("g", {tfun("f", {x}), y}), a)})};
  const Rel s0 = step_rel(u, root_rel(u, rs[0]), PAny, ESingle);
  const Rel s1 = step_rel(u, root_rel(u, rs[1]), PAny, ESingle);
  const Rel p0 = step_rel(u, root_rel(u, rs[0]), PAny, EParallel);
  const Rel star0 = rtrancl_rel(u, s0);
  const Rel id = identity_rel(u);
  auto minus = [](const Rel& l, const Rel& r) {
    Rel out(l.n);
    for (std::size_t k = 0; k < l.m.size(); ++k)
      out.m[k] = l.m[k] && !r.m[k];
    return out;
  };
  auto nf_set = [&](const FSet<Trs_rule>& rules) {
    std::vector<char> in(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) {
      const auto succ = [&] {
        for (std::size_t j = 0; j < u.size(); ++j)
          if (step_rel(u, root_rel(u, rules), PAny, ESingle)(i, j)) return true;
        return false;
      };
      in[i] = !succ();
    }
    return in;
  };
  const std::vector<char> nf0 = nf_set(rs[0]);
  const Rel diag_nf0 = rel_of(u, [&](const Tm<Symbol>& s, const Tm<Symbol>& t) {
    return show(s) == show(t) && nf0[u.find(s)];
  });
  const Rel prod_nf0_terms =
      rel_of(u, [&](const Tm<Symbol>& s, const Tm<Symbol>&) { return nf0[u.find(s)] != 0; });
  const std::vector<Brute_case> cases = {
      {"steps minus one step", R2Diff(steps(0), step(0)), minus(star0, s0)},
      {"one step minus steps", R2Diff(step(0), steps(0)), minus(s0, star0)},
      {"parallel minus single", R2Diff(step(0, PAny, EParallel), step(0)), minus(p0, s0)},
      {"step of 0 then step of 1", R2Comp(step(0), step(1)), compose_rel(s0, s1)},
      {"step of 1 then step of 0", R2Comp(step(1), step(0)), compose_rel(s1, s0)},
      {"step then its inverse", R2Comp(step(0), R2Inv(step(0))), compose_rel(s0, inverse_rel(s0))},
      {"steps then equality", R2Comp(steps(0), r2Eq()), star0},
      {"inverse of inverse", R2Inv(R2Inv(step(1))), s1},
      {"union", R2Union(step(0), step(1)), union_rel(s0, s1)},
      {"intersection", R2Inter(steps(0), R2Inv(steps(0))), inter_rel(star0, inverse_rel(star0))},
      {"diagonal of normal forms", R2Diag(R1NF({Fwd(Nat(0))})), diag_nf0},
      {"product", R2Prod(R1NF({Fwd(Nat(0))}), R1Terms()), prod_nf0_terms},
      {"r minus r", R2Diff(R2Comp(step(0), step(1)), R2Comp(step(0), step(1))), Rel(u.size())},
      {"equality minus steps", R2Diff(r2Eq(), steps(0)), minus(id, star0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = build_rr2_reg(sig, rs, c.expr);
    ASSERT_TRUE(r);
    EXPECT_EQ(rel_diff(u, rel_of_reg(u, *r), c.want), "");
  }
  // r minus r: present, with an empty language.
  EXPECT_TRUE(reg_language_empty(*build_rr2_reg(sig, rs, R2Diff(step(1), step(1)))));
  // Root steps single and strictly parallel are one construction.
  EXPECT_EQ(build_rr2_reg(sig, rs, step(0, PRoot, ESingle)),
            build_rr2_reg(sig, rs, step(0, PRoot, EStrictParallel)));
}

// ---- Composition
// ---------------------------------------------------------------------------------

TEST(Rr2Composition, WorkedExamples) {
  const Signature sig = signature_of({{"a", 0}, {"b", 0}, {"f", 1}});
  // (a, f(a)) then (f(a), b): (a, b); f(a)'s node below the root is the middle term's alone.
  const Rr2_reg r = preg({1}, {prule(nullptr, "a", {}, 0), prule("a", "f", {0}, 1)});
  const Rr2_reg s = preg({1}, {prule("a", nullptr, {}, 0), prule("f", "b", {0}, 1)});
  const Rr2_reg rs = rr2_composition(sig, r, s);
  const Universe u({{"a", 0}, {"b", 0}, {"f", 1}}, 3);
  const Rel only_ab = rel_of(
      u, [](const Tm<Symbol>& x, const Tm<Symbol>& y) { return show(x) == "a" && show(y) == "b"; });
  EXPECT_EQ(rel_diff(u, rel_of_reg(u, rs), only_ab), "");
  // The order of the operands matters.
  EXPECT_TRUE(reg_language_empty(rr2_composition(sig, s, r)));
  // Empty operands give an empty language.
  EXPECT_TRUE(reg_language_empty(rr2_composition(sig, preg({}, {}), s)));
  EXPECT_TRUE(reg_language_empty(rr2_composition(sig, r, preg({}, {}))));
  // (c, c) for a constant outside the signature: the outer terms must be over the signature.
  const Rr2_reg cc = preg({0}, {prule("c", "c", {}, 0)});
  EXPECT_TRUE(reg_language_empty(rr2_composition(sig, cc, cc)));
}

// How the two searches of the composition may share the work: alternating in the smallest
// slices either way round, the marking to its end before the bottom-up search, the bottom-up
// search alone, and the default; the last three take every rule's partners through the index of
// marked or reached keys, however short the lists.
const std::vector<composition_detail::Schedule> kSchedules = {
    composition_detail::kDovetailed,
    {1, true},
    {1, false},
    {3, false},
    {std::numeric_limits<std::size_t>::max(), false},
    {std::numeric_limits<std::size_t>::max(), true},
    {std::numeric_limits<std::size_t>::max(), false, 0},
    {std::numeric_limits<std::size_t>::max(), true, 0},
    {1, true, 0},
};

// Every schedule of the composition builds exactly the automaton of the literal construction.
void expect_literal(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s,
                    const std::string& what) {
  const Rr2_reg literal = composition_reference::rr2_composition_by_tracks(sig, r, s);
  ASSERT_EQ(rr2_composition(sig, r, s), literal) << what;
  for (std::size_t k = 0; k < kSchedules.size(); ++k)
    ASSERT_EQ(composition_detail::rr2_composition(sig, r, s, kSchedules[k]), literal)
        << what << ", schedule " << k;
}

// The composition on dense numbers builds exactly the automaton of the literal construction
// (numbering included), on random automata and on the automata of rewrite relations.
TEST(Rr2Composition, SameAutomatonAsThroughThreeTracks) {
  std::mt19937 gen(23);
  const std::vector<Signature> sigs = {
      signature_of({{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}}),
      signature_of({{"a", 0}, {"f", 1}, {"f", 2}, {"g", 2}}), // one name, two arities
      signature_of({{"a", 0}}),
      Signature(),
  };
  int nonempty = 0;
  for (int round = 0; round < 300; ++round) {
    const Signature& sig = sigs[static_cast<std::size_t>(round) % sigs.size()];
    const Rr2_reg r = random_pair_reg(gen, 2 + round % 3);
    const Rr2_reg s = random_pair_reg(gen, 2 + round % 4);
    expect_literal(sig, r, s, "round " + std::to_string(round));
    nonempty += !reg_language_empty(rr2_composition(sig, r, s));
  }
  EXPECT_GT(nonempty, 100); // the cases are not mostly empty
  const Signature sig = signature_of(small_sig());
  const Rule_sets rs = {trs({trs_rule(tfun("f", {tvar("x")}), tfun("g", {tvar("x"), tvar("x")})),
                             trs_rule(tfun("a"), tfun("f", {tfun("a")}))}),
                        trs({trs_rule(tfun("g", {tvar("x"), tvar("y")}), tvar("y"))})};
  const std::vector<Rr2_rel> rels = {step(0), steps(0), R2Inv(steps(1)), step(1, PRoot),
                                     R2Diag(R1NF({Fwd(Nat(1))}))};
  for (std::size_t i = 0; i < rels.size(); ++i)
    for (std::size_t j = 0; j < rels.size(); ++j) {
      const auto ra = build_rr2_reg(sig, rs, rels[i]), rb = build_rr2_reg(sig, rs, rels[j]);
      ASSERT_TRUE(ra && rb);
      expect_literal(sig, *ra, *rb, std::to_string(i) + " ; " + std::to_string(j));
    }
}

// Compositions whose product joins on many middle symbols (a chain of constants: every inverse
// step meets every rewrite sequence through its constant) and whose searches meet very
// different numbers of keys (a rule nested deep: the marking meets every pair of depths in one
// order of the operands, the bottom-up search in the other; nested deep on one argument of a
// binary symbol, almost every pair of rules sharing the other argument fails).
TEST(Rr2Composition, ManyMiddleSymbolsAndDeepRules) {
  std::vector<Signature_entry> chain_sig;
  std::vector<Trs_rule> chain;
  for (int i = 0; i < 8; ++i) {
    const std::string a = "a" + std::to_string(i), b = "b" + std::to_string(i),
                      next = "a" + std::to_string(i + 1);
    for (const std::string* c : {&a, &b, &next})
      chain_sig.emplace_back(sym(c->c_str()), Nat(0));
    chain.push_back(trs_rule(tfun(a.c_str()), tfun(next.c_str())));
    chain.push_back(trs_rule(tfun(a.c_str()), tfun(b.c_str())));
    chain.push_back(trs_rule(tfun(b.c_str()), tfun(next.c_str())));
  }
  Term<> deep = tfun("a");
  for (int i = 0; i < 12; ++i)
    deep = tfun("f", {deep});
  // A binary comb: its second argument's state is shared by every depth's rule on both sides,
  // more rules than are paired directly.
  Term<> comb = tfun("a");
  for (int i = 0; i < 24; ++i)
    comb = tfun("g", {comb, tfun("b")});
  const std::vector<std::pair<Signature, Rule_sets>> systems = {
      {Signature::from_list(std::move(chain_sig)), {trs(chain)}},
      {signature_of({{"a", 0}, {"f", 1}}), {trs({trs_rule(deep, tfun("a"))})}},
      {signature_of({{"a", 0}, {"b", 0}, {"g", 2}}), {trs({trs_rule(comb, tfun("a"))})}},
  };
  const Rr2_rel inverse = R2GTT_Rel(ARoot({Bwd(Nat(0))}), PAny, ESingle);
  const Rr2_rel inverse_steps = R2GTT_Rel(GTrancl(ARoot({Bwd(Nat(0))})), PAny, EParallel);
  const std::vector<std::pair<Rr2_rel, Rr2_rel>> pairs = {{inverse, steps(0)},
                                                          {steps(0), inverse},
                                                          {steps(0), inverse_steps},
                                                          {inverse_steps, steps(0)}};
  for (std::size_t k = 0; k < systems.size(); ++k)
    for (std::size_t p = 0; p < pairs.size(); ++p) {
      const auto& [sig, rs] = systems[k];
      const auto ra = build_rr2_reg(sig, rs, pairs[p].first);
      const auto rb = build_rr2_reg(sig, rs, pairs[p].second);
      ASSERT_TRUE(ra && rb);
      expect_literal(sig, *ra, *rb, "system " + std::to_string(k) + ", pair " + std::to_string(p));
      EXPECT_FALSE(reg_language_empty(rr2_composition(sig, *ra, *rb)));
    }
}

// The marking of the composition runs on the shared product search: on the step relations of
// random systems (unary and binary symbols, variables, transducers keeping their epsilon pairs,
// normal forms) every schedule, the marking first to its end among them, builds the automaton of
// the literal construction.
TEST(Rr2Composition, SameAutomatonAsThroughThreeTracksOnRandomSystems) {
  std::mt19937 gen(59);
  const Signature sig = signature_of(small_sig());
  int nonempty = 0;
  for (int round = 0; round < 30; ++round) {
    const Rule_sets rs = {trs(random_step_rules(gen, 2, round % 3 != 0))};
    const Gtt_rel root = ARoot({Fwd(Nat(0))});
    const auto g = build_gtt_pair_eps(sig, rs, GTrancl(root));
    ASSERT_TRUE(g);
    std::vector<Rr2_reg> ops = {any_parallel_eps_reg(sig, *g)};
    for (const Rr2_rel& rel : {step(0), steps(0), R2Inv(steps(0)), step(0, PRoot),
                               R2Inter(steps(0), R2Prod(R1Terms(), R1NF({Fwd(Nat(0))})))}) {
      const auto a = build_rr2_reg(sig, rs, rel);
      ASSERT_TRUE(a);
      ops.push_back(*a);
    }
    for (std::size_t i = 0; i < ops.size(); ++i) {
      const std::size_t j = (i + static_cast<std::size_t>(round)) % ops.size();
      expect_literal(sig, ops[i], ops[j],
                     "round " + std::to_string(round) + ", " + std::to_string(i) + " ; " +
                         std::to_string(j));
      nonempty += !reg_language_empty(rr2_composition(sig, ops[i], ops[j]));
    }
  }
  EXPECT_GT(nonempty, 60); // the cases are not mostly empty
}

// The composition of two transducer relations (any-parallel steps, under any inverses) is the
// relation of the composed transducer, built with or without its epsilon pairs: the same pairs
// as the composition of the two pair automata, on ground and non-ground systems with unary and
// binary symbols.
TEST(Rr2Composition, OfTransducerRelationsIsTheirTransducersComposition) {
  const Universe u(small_sig(), 3);
  const Signature sig = signature_of(small_sig());
  const Term<> a = tfun("a"), x = tvar("x"), y = tvar("y"), z = tvar("z");
  const std::vector<Rule_sets> systems = {
      {trs({trs_rule(tfun("f", {x}), tfun("g", {tfun("a"), z})), trs_rule(a, tfun("f", {a}))})},
      {trs({trs_rule(tfun("g", {x, a}), y), trs_rule(tfun("f", {tfun("f", {x})}), a)})},
      {trs({trs_rule(tfun("g", {a, a}), tfun("f", {a})), trs_rule(tfun("f", {a}), a),
            trs_rule(a, tfun("g", {a, tfun("f", {a})}))})},
      {trs({trs_rule(tfun("g", {tfun("f", {x}), y}), tfun("f", {z}))})},
  };
  const Gtt_rel root = ARoot({Fwd(Nat(0))}), back = ARoot({Bwd(Nat(0))});
  auto parallel = [](const Gtt_rel& g) { return R2GTT_Rel(g, PAny, EParallel); };
  const std::vector<Rr2_rel> rels = {
      steps(0),
      R2Inv(steps(0)),
      parallel(root),
      parallel(GInv(GTrancl(back))),
      R2Inv(R2Inv(parallel(GTrancl(back)))),
      parallel(GComp(GTrancl(root), GInv(GTrancl(root)))),
  };
  int nonempty = 0;
  for (std::size_t k = 0; k < systems.size(); ++k)
    for (std::size_t i = 0; i < rels.size(); ++i)
      for (std::size_t j = 0; j < rels.size(); ++j) {
        SCOPED_TRACE("system " + std::to_string(k) + ": " + std::to_string(i) + " ; " +
                     std::to_string(j));
        const Rule_sets& rs = systems[k];
        const auto f = gtt_parallel_form(rels[i]), g = gtt_parallel_form(rels[j]);
        ASSERT_TRUE(f && g);
        const auto plain = build_gtt_pair(sig, rs, GComp(*f, *g));
        const auto kept = build_gtt_pair_eps(sig, rs, GComp(*f, *g));
        const auto ra = build_rr2_reg(sig, rs, rels[i]), rb = build_rr2_reg(sig, rs, rels[j]);
        ASSERT_TRUE(plain && kept && ra && rb);
        const Rel want = rel_of_reg(u, rr2_composition(sig, *ra, *rb));
        EXPECT_EQ(rel_diff(u, rel_of_reg(u, gtt_step_reg(sig, *plain, PAny, EParallel)), want), "");
        EXPECT_EQ(rel_diff(u, rel_of_reg(u, any_parallel_eps_reg(sig, *kept)), want), "");
        nonempty += want.count() > u.size(); // more than the identity
      }
  EXPECT_GT(nonempty, 100);
  // Other shapes are not transducer relations.
  for (const Rr2_rel& r : {step(0), step(0, PRoot, EParallel), step(0, PAny, EStrictParallel),
                           R2Union(steps(0), steps(0)), r2Eq()})
    EXPECT_FALSE(gtt_parallel_form(r));
}

// Rules of a wide symbol over many states: the result's rules are too wide to order by one
// packed integer each, and are compared field by field instead.
TEST(Rr2Composition, WideRules) {
  std::mt19937 gen(5);
  const Signature sig = signature_of({{"a", 0}, {"b", 0}, {"h", 12}});
  std::uniform_int_distribution<int> st(0, 23);
  for (int round = 0; round < 4; ++round) {
    std::vector<PRule> rs;
    for (int q = 0; q < 24; ++q)
      rs.push_back(prule(q % 2 ? "a" : "b", q % 3 ? "a" : "b", {}, q));
    for (int k = 0; k < 30; ++k) {
      std::vector<int> args;
      for (int i = 0; i < 12; ++i)
        args.push_back(st(gen));
      rs.push_back(prule("h", "h", args, st(gen)));
    }
    const Rr2_reg r = make_reg(nats({0, 1, 2, 3, 4, 5}), TA(FSet<PRule>::from_list(rs), eps({})));
    expect_literal(sig, r, r, "round " + std::to_string(round));
    std::size_t states = 0; // over 16 states: too wide to pack
    const Rr2_reg out = rr2_composition(sig, r, r);
    for (const auto& x : out.ta.rules.elements())
      states = std::max(states, x.target.to_size() + 1);
    EXPECT_GE(states, 17u);
  }
}

// An automaton over (f, g)-pairs padded into three tracks: the erased track's nodes disappear and
// an argument that only the erased track fills is dropped.
TEST(EraseFirstTrack, DropsTheSharedTrack) {
  using T = Ta_rule<Nat, List_symbol>;
  auto t = [](const char* x, const char* y, const char* z, std::vector<int> args, int target) {
    return TA_rule(List_symbol{o(x), o(y), o(z)}, std::vector<Nat>(args.begin(), args.end()),
                   Nat(target));
  };
  // Tracks: middle f(a), first a, last b: the middle's a is erased below f's node.
  const Reg<Nat, List_symbol> p = make_reg(
      nats({1}),
      TA(FSet<T>::from_list({t("a", nullptr, nullptr, {}, 0), t("f", "a", "b", {0}, 1)}), eps({})));
  EXPECT_EQ(composition_reference::erase_first_track(p), preg({1}, {prule("a", "b", {}, 1)}));
}

} // namespace
} // namespace quorlin::zep::test
