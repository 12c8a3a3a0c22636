// Epsilon-keeping transducers and step automata: the generating sets of epsilon relations, the
// any-parallel step automata of the transducers that keep epsilon pairs against those of the
// epsilon-free ones, and the early-stopping difference emptiness test against the built difference.
#include "checker/automata/dense/convert.hpp"
#include "checker/automata/dense/difference.hpp"
#include "checker/relations/difference.hpp"
#include "checker/relations/gtt.hpp"
#include "checker/relations/root_step.hpp"
#include "checker/relations/steps.hpp"
#include "tests/checker/automata/random_ta.hpp"
#include "tests/checker/relations/brute.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quorlin::zep::test {
namespace {

// The reflexive-transitive closure of pairs over 0 .. n-1, as a matrix.
std::vector<std::vector<bool>> closure(int n, const Nat_pairs& e) {
  std::vector<std::vector<bool>> m(n, std::vector<bool>(n, false));
  for (int i = 0; i < n; ++i)
    m[i][i] = true;
  for (const auto& [p, q] : e.elements())
    m[p.to_size()][q.to_size()] = true;
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i)
      if (m[i][k])
        for (int j = 0; j < n; ++j)
          if (m[k][j]) m[i][j] = true;
  return m;
}

Nat_pairs pairs_of(const std::vector<std::pair<int, int>>& ps) {
  std::vector<Nat_pair> out;
  for (const auto& [p, q] : ps)
    out.emplace_back(Nat(p), Nat(q));
  return Nat_pairs::from_list(std::move(out));
}

// Shapes whose smallest generating set is known: a closed chain needs its links, a closed cycle
// its cycle, two cycles joined by all their cross pairs one cycle each and one link, a diamond
// all four edges, and loops nothing.
TEST(EpsGenerators, KnownShapes) {
  const std::vector<std::pair<int, int>> chain_closed = {{0, 1}, {0, 2}, {0, 3}, {1, 2},
                                                         {1, 3}, {2, 3}, {3, 3}};
  std::vector<std::pair<int, int>> cycles;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      if ((i < 3) == (j < 3) || i < 3) cycles.emplace_back(i, j);
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> in, want;
  } cases[] = {
      {"empty", {}, {}},
      {"loops", {{0, 0}, {4, 4}}, {}},
      {"closed chain", chain_closed, {{0, 1}, {1, 2}, {2, 3}}},
      {"closed cycle", {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {1, 2}, {2, 1}}, {{0, 1}, {1, 2}, {2, 0}}},
      {"two cycles and every cross pair",
       cycles,
       {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}, {0, 3}}},
      {"diamond with its shortcut",
       {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {0, 3}},
       {{0, 1}, {0, 2}, {1, 3}, {2, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(eps_generators(pairs_of(c.in)), pairs_of(c.want));
  }
}

// Random relations, sparse and dense, with large state numbers: the generators have the same
// reflexive-transitive closure, are no more than the relation's pairs, and are a fixpoint.
TEST(EpsGenerators, SameClosureOnRandomRelations) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const int n = 1 + static_cast<int>(rng() % 12);
    const int m = static_cast<int>(rng() % (round % 2 ? 3 * n : n * n + 1));
    std::vector<std::pair<int, int>> ps;
    for (int k = 0; k < m; ++k)
      ps.emplace_back(static_cast<int>(rng() % n), static_cast<int>(rng() % n));
    const Nat_pairs e = pairs_of(ps);
    const Nat_pairs g = eps_generators(e);
    EXPECT_EQ(closure(n, g), closure(n, e));
    EXPECT_LE(g.size(), e.size());
    EXPECT_EQ(eps_generators(g), g);
  }
}

// More components than the reduction builds reachability rows for: every edge between two
// components is kept (a shortcut included), cycles still become one cycle each.
TEST(EpsGenerators, ManyComponentsKeepTheirEdges) {
  std::vector<std::pair<int, int>> ps = {{0, 1}, {1, 2}, {0, 2}, {3, 4}, {4, 3}};
  for (int i = 5; i < 5 + 2 * 20000; i += 2)
    ps.emplace_back(i, i + 1);
  const Nat_pairs e = pairs_of(ps);
  EXPECT_EQ(eps_generators(e), e);
}

// A random left-linear, variable-separated side over {a, b, f/1, g/2}: fresh variables.
Term<> random_side(std::mt19937& rng, int depth, int& fresh, bool vars) {
  const int pick = static_cast<int>(rng() % 10);
  if (vars && (depth == 0 || pick < 2)) return tvar(("x" + std::to_string(fresh++)).c_str());
  if (depth == 0 || pick < 5) return tfun(rng() % 2 ? "a" : "b");
  if (pick < 8) return tfun("f", {random_side(rng, depth - 1, fresh, vars)});
  return tfun("g",
              {random_side(rng, depth - 1, fresh, vars), random_side(rng, depth - 1, fresh, vars)});
}

FSet<Trs_rule> random_system(std::mt19937& rng, bool vars) {
  std::vector<Trs_rule> rs;
  const int n = 1 + static_cast<int>(rng() % 3);
  for (int k = 0; k < n; ++k) {
    int fresh = 0;
    Term<> l = random_side(rng, 2, fresh, vars);
    int fresh_r = 100;
    rs.push_back(trs_rule(std::move(l), random_side(rng, 2, fresh_r, vars)));
  }
  return trs(rs);
}

// Equal languages, both ways through the built difference and through the early-stopping test.
void expect_same_language(const Rr2_reg& got, const Rr2_reg& want) {
  EXPECT_TRUE(rr2_difference(got, want).fin.empty());
  EXPECT_TRUE(rr2_difference(want, got).fin.empty());
  EXPECT_TRUE(rr2_difference_empty(got, want));
  EXPECT_TRUE(rr2_difference_empty(want, got));
}

// The states of an automaton are exactly 0 .. n-1.
void expect_numbered(const Rr2_reg& r) {
  const FSet<Nat> states = sup_set(ta_states(r.ta), r.fin);
  for (std::size_t i = 0; i < states.size(); ++i)
    ASSERT_EQ(states.elements()[i], Nat(i));
}

// On random systems (ground and left-linear with variables; a signature with an unused constant,
// one of constants alone), the epsilon-keeping transducer of every expression shape a confluence
// proof builds gives the any-parallel step automaton of the epsilon-free one.
TEST(EpsGtt, AnyParallelStepsMatchTheEpsilonFreeOnes) {
  const Signature sigs[] = {signature_of({{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}}),
                            signature_of({{"a", 0}, {"b", 0}, {"c", 0}, {"f", 1}, {"g", 2}}),
                            signature_of({{"a", 0}, {"b", 0}})};
  const Gtt_rel r = ARoot({Fwd(Nat(0))});
  const Gtt_rel star = GTrancl(r);
  const std::pair<const char*, Gtt_rel> exprs[] = {
      {"root", r},
      {"inverse", GInv(r)},
      {"closure", star},
      {"closure of the inverse", GTrancl(GInv(r))},
      {"peaks", GComp(GInv(star), star)},
      {"joins", GComp(star, GInv(star))},
      {"composition of steps", GComp(r, r)},
      {"closure of a composition", GTrancl(GComp(r, GInv(r)))},
      {"union with a closure", AUnion(star, r)},
      {"anchored closure of a closure", ATrancl(star)},
      {"anchored composition of closures", AComp(star, GInv(star))},
  };
  std::mt19937 rng(2026);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const Signature& sig = sigs[round % 3];
    const bool vars = round % 3 != 2 && round % 4 != 0;
    const Rule_sets rs{random_system(rng, vars && round % 3 != 2)};
    for (const auto& [name, e] : exprs) {
      SCOPED_TRACE(name);
      const std::optional<Gtt> plain = build_gtt_pair(sig, rs, e);
      const std::optional<Gtt> eps = build_gtt_pair_eps(sig, rs, e);
      ASSERT_TRUE(plain && eps);
      const Rr2_reg got = any_parallel_eps_reg(sig, *eps);
      expect_numbered(got);
      expect_same_language(got, gtt_step_reg(sig, *plain, PAny, EParallel));
      // The dense builder gives the same automaton, either way round: read back, its rules,
      // epsilon pairs and finals are those of the value form, state for state.
      for (const bool swapped : {false, true}) {
        const auto table = std::make_shared<dense::Symbol_table>();
        EXPECT_EQ(dense::pair_reg_of(any_parallel_eps_dense(sig, *eps, table, swapped), swapped),
                  got);
      }
    }
  }
}

// Membership of every pair of small terms, against brute-force rewriting, for the closure of a
// system whose steps never change a term's depth (so the closure stays among the small terms):
// the epsilon pairs of the result really are followed to the end.
TEST(EpsGtt, ClosureMatchesBruteForce) {
  const Term<> a = tfun("a"), x = tvar("x");
  auto f = [](Term<> t) { return tfun("f", {std::move(t)}); };
  auto g = [](Term<> s, Term<> t) { return tfun("g", {std::move(s), std::move(t)}); };
  const FSet<Trs_rule> rules =
      trs({trs_rule(f(a), g(a, a)), trs_rule(g(a, a), f(a)), trs_rule(g(x, f(a)), f(f(a)))});
  const Rule_sets rs{rules};
  const Signature sig = signature_of(small_sig());
  const Universe u(small_sig(), 3);
  const Rel step = step_rel(u, root_rel(u, rules), PAny, EParallel);
  const Rel star = rtrancl_rel(u, step);
  const Gtt_rel r = ARoot({Fwd(Nat(0))});
  const std::optional<Gtt> closed = build_gtt_pair_eps(sig, rs, GTrancl(r));
  ASSERT_TRUE(closed);
  EXPECT_FALSE(closed->first.eps.empty());
  EXPECT_EQ(rel_diff(u, rel_of_reg(u, any_parallel_eps_reg(sig, *closed)), star), "");
  const std::optional<Gtt> peaks = build_gtt_pair_eps(sig, rs, GComp(GInv(GTrancl(r)), GTrancl(r)));
  ASSERT_TRUE(peaks);
  EXPECT_EQ(rel_diff(u, rel_of_reg(u, any_parallel_eps_reg(sig, *peaks)),
                     compose_rel(inverse_rel(star), star)),
            "");
}

// Degenerate inputs: no rules at all (only equality remains), an invalid reference, and an empty
// signature with an empty system (nothing at all).
TEST(EpsGtt, DegenerateInputs) {
  const Signature sig = signature_of(small_sig());
  const Rule_sets none{trs({})};
  const Gtt_rel star = GTrancl(ARoot({Fwd(Nat(0))}));
  const std::optional<Gtt> g = build_gtt_pair_eps(sig, none, star);
  ASSERT_TRUE(g);
  expect_same_language(any_parallel_eps_reg(sig, *g),
                       gtt_step_reg(sig, *build_gtt_pair(sig, none, star), PAny, EParallel));
  EXPECT_FALSE(build_gtt_pair_eps(sig, none, GTrancl(ARoot({Fwd(Nat(3))}))));
  const Rr2_reg empty = any_parallel_eps_reg(Signature(), *g);
  EXPECT_TRUE(empty.fin.empty());
  EXPECT_TRUE(empty.ta.rules.empty());
  const dense::Dense_ta empty_dense =
      any_parallel_eps_dense(Signature(), *g, std::make_shared<dense::Symbol_table>(), false);
  EXPECT_TRUE(empty_dense.finals().empty());
  EXPECT_EQ(empty_dense.rule_count(), 0u);
}

// The early-stopping test agrees with the built difference on random automata with epsilon
// pairs on both sides (term automata share the code with pair automata), and on the pair
// automata of peaks and joins of random systems, confluent or not.
TEST(DifferenceEmpty, AgreesWithTheBuiltDifference) {
  std::mt19937 gen(77);
  int empty = 0, nonempty = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const int n = 2 + static_cast<int>(gen() % 4);
    const Reg<Nat, Symbol> a = random_reg(gen, n, 1 + round % 3, round % 2 == 0);
    const Reg<Nat, Symbol> b = random_reg(gen, n, 1 + round % 4, round % 3 != 0);
    const bool want = reg_difference(a, b).fin.empty();
    EXPECT_EQ(reg_difference_empty(a, b), want);
    (want ? empty : nonempty) += 1;
  }
  EXPECT_GT(empty, 20);
  EXPECT_GT(nonempty, 20);

  const Signature sig = signature_of({{"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}});
  const Gtt_rel star = GTrancl(ARoot({Fwd(Nat(0))}));
  std::mt19937 rng(99);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const Rule_sets rs{random_system(rng, round % 2 == 0)};
    const Rr2_reg peaks =
        any_parallel_eps_reg(sig, *build_gtt_pair_eps(sig, rs, GComp(GInv(star), star)));
    const Rr2_reg joins =
        any_parallel_eps_reg(sig, *build_gtt_pair_eps(sig, rs, GComp(star, GInv(star))));
    EXPECT_EQ(rr2_difference_empty(peaks, joins), rr2_difference(peaks, joins).fin.empty());
    EXPECT_EQ(rr2_difference_empty(joins, peaks), rr2_difference(joins, peaks).fin.empty());
    // The same in the dense forms the replay reads, epsilon pairs kept on both sides or on one.
    const auto table = std::make_shared<dense::Symbol_table>();
    const dense::Dense_ta dpeaks = any_parallel_eps_dense(
        sig, *build_gtt_pair_eps(sig, rs, GComp(GInv(star), star)), table, false);
    const dense::Dense_ta djoins = any_parallel_eps_dense(
        sig, *build_gtt_pair_eps(sig, rs, GComp(star, GInv(star))), table, false);
    const dense::Dense_ta closed_joins = dense::of_pair_reg(
        gtt_step_reg(sig, *build_gtt_pair(sig, rs, GComp(star, GInv(star))), PAny, EParallel),
        false, table);
    const std::uint64_t all = std::uint64_t{1} << 40;
    EXPECT_EQ(dense::same_tracks_difference_empty_within(dpeaks, djoins, all),
              rr2_difference(peaks, joins).fin.empty());
    EXPECT_EQ(dense::same_tracks_difference_empty_within(djoins, dpeaks, all),
              rr2_difference(joins, peaks).fin.empty());
    EXPECT_EQ(dense::same_tracks_difference_empty_within(dpeaks, closed_joins, all),
              rr2_difference(peaks, joins).fin.empty());
  }
  // Nothing accepted, or everything rejected by nothing.
  const Reg<Nat, Symbol> any = random_reg(gen, 3, 2, true);
  EXPECT_TRUE(reg_difference_empty(Reg<Nat, Symbol>{}, any));
  EXPECT_EQ(reg_difference_empty(any, Reg<Nat, Symbol>{}),
            reg_difference(any, Reg<Nat, Symbol>{}).fin.empty());
}

// Within a budget the test answers as without one, or gives up; a generous budget always
// answers, and a small one gives up on some searches.
TEST(DifferenceEmpty, WithinABudgetAnswersOrGivesUp) {
  std::mt19937 gen(78);
  int gave_up = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const int n = 2 + static_cast<int>(gen() % 4);
    const Reg<Nat, Symbol> a = random_reg(gen, n, 1 + round % 3, round % 2 == 0);
    const Reg<Nat, Symbol> b = random_reg(gen, n, 1 + round % 4, round % 3 != 0);
    const bool want = reg_difference_empty(a, b);
    for (std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{4}, std::uint64_t{16}}) {
      const std::optional<bool> got = reg_difference_empty_within(a, b, limit);
      if (got)
        EXPECT_EQ(*got, want);
      else
        ++gave_up;
    }
    EXPECT_EQ(reg_difference_empty_within(a, b, std::uint64_t{1} << 40), want);
  }
  EXPECT_GT(gave_up, 50);
}

} // namespace
} // namespace quorlin::zep::test
