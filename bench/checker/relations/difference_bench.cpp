// Benchmarks of the constructions built on the subset construction and the products: the
// difference of the reflexive-transitive closure and the one-step relation of ground systems,
// the normal forms of left sides of depth 4 over symbols of arity 3, and the composition of two
// step relations. Inputs come from fixed seeds; each runs at n and 4n.
#include "checker/relations/composition.hpp"
#include "checker/relations/difference.hpp"
#include "checker/relations/relations.hpp"
#include "checker/relations/subset.hpp"
#include "checker/relations/term_sets.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quorlin::zep {
namespace {

// `count` symbols with arities 0 .. max_arity in turn (the first one a constant).
Signature cycled_signature(int count, int max_arity) {
  std::vector<Signature_entry> out;
  for (int i = 0; i < count; ++i)
    out.emplace_back(Symbol::from_utf8("s" + std::to_string(i)), Nat(i % (max_arity + 1)));
  return Signature::from_list(std::move(out));
}

// A random term of depth at most `depth`; with `vars`, leaves are variables half of the time
// (each variable used once, as the checker requires).
Term<> random_term(std::mt19937& gen, const std::vector<Signature_entry>& sig, int depth,
                   int* vars = nullptr) {
  if (vars && depth < 4 && gen() % 3 == 0)
    return Var(Symbol::from_utf8("x" + std::to_string((*vars)++)));
  std::vector<const Signature_entry*> pick;
  for (const auto& e : sig)
    if (depth > 1 || e.second.is_zero()) pick.push_back(&e);
  const Signature_entry& e = *pick[gen() % pick.size()];
  std::vector<Term<>> args;
  for (std::size_t i = 0; i < e.second.to_size(); ++i)
    args.push_back(random_term(gen, sig, depth - 1, vars));
  return Fun(e.first, std::move(args));
}

std::size_t term_depth(const Term<>& t) {
  if (t.is_var()) return 1;
  std::size_t d = 0;
  for (const auto& k : t.args())
    d = std::max(d, term_depth(k));
  return d + 1;
}

// A ground system of n rules with sides of depth up to 3 over `symbols` symbols whose arities
// cycle through 0 .. max_arity. Wider signatures with binary or ternary symbols make the closure
// automaton itself (the operand) grow with a power of its states: that is the closure's cost,
// measured with the transducer benchmarks.
std::pair<Signature, Rule_sets> ground_rules(int n, unsigned seed, int symbols = 3,
                                             int max_arity = 2) {
  const Signature sig = cycled_signature(symbols, max_arity);
  std::mt19937 gen(seed + static_cast<unsigned>(n));
  std::vector<Trs_rule> rules;
  for (int i = 0; i < n; ++i)
    rules.emplace_back(random_term(gen, sig.elements(), 3), random_term(gen, sig.elements(), 3));
  return {sig, Rule_sets{FSet<Trs_rule>::from_list(std::move(rules))}};
}

Rr2_rel one_step(int k) { return R2GTT_Rel(ARoot({Fwd(Nat(k))}), PAny, ESingle); }
Rr2_rel many_steps(int k) { return R2GTT_Rel(GTrancl(ARoot({Fwd(Nat(k))})), PAny, EParallel); }

// The whole expression R2Diff(->*, ->): operands and difference.
void BM_StepsMinusOneStep(benchmark::State& state) {
  const auto [sig, rs] = ground_rules(static_cast<int>(state.range(0)), 7);
  const Rr2_rel expr = R2Diff(many_steps(0), one_step(0));
  std::size_t rules = 0;
  for (auto _ : state) {
    const auto r = build_rr2_reg(sig, rs, expr);
    rules = r->ta.rules.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(BM_StepsMinusOneStep)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// The difference alone, on prebuilt operands.
void BM_Rr2DifferenceOnly(benchmark::State& state) {
  const auto [sig, rs] = ground_rules(static_cast<int>(state.range(0)), 7);
  const Rr2_reg a = *build_rr2_reg(sig, rs, many_steps(0));
  const Rr2_reg b = *build_rr2_reg(sig, rs, one_step(0));
  for (auto _ : state) {
    const Rr2_reg d = rr2_difference(a, b);
    benchmark::DoNotOptimize(d);
  }
  state.counters["a_rules"] = static_cast<double>(a.ta.rules.size());
  state.counters["b_rules"] = static_cast<double>(b.ta.rules.size());
}
BENCHMARK(BM_Rr2DifferenceOnly)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// The same over three constants and three unary symbols: more distinct rules, larger results.
void BM_StepsMinusOneStepUnary(benchmark::State& state) {
  const auto [sig, rs] = ground_rules(static_cast<int>(state.range(0)), 7, 6, 1);
  const Rr2_rel expr = R2Diff(many_steps(0), one_step(0));
  std::size_t rules = 0;
  for (auto _ : state) {
    const auto r = build_rr2_reg(sig, rs, expr);
    rules = r->ta.rules.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(BM_StepsMinusOneStepUnary)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// The full subset construction of the one-step automaton completed with a universal state (the
// term-set difference's complement without the product), for comparison.
void BM_SubsetAutomatonOfOneStep(benchmark::State& state) {
  const auto [sig, rs] = ground_rules(static_cast<int>(state.range(0)), 7);
  const Rr2_reg b = *build_rr2_reg(sig, rs, one_step(0));
  std::size_t sets = 0;
  for (auto _ : state) {
    const auto d = subset_automaton(b.ta.rules, b.ta.eps);
    sets = d.first.size();
    benchmark::DoNotOptimize(d);
  }
  state.counters["sets"] = static_cast<double>(sets);
}
BENCHMARK(BM_SubsetAutomatonOfOneStep)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// Normal forms of n left sides of depth 4 over a constant, a unary, a binary and a ternary
// symbol (and their copies), variables at some leaves.
void BM_NormalFormsDepth4Arity3(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Signature sig = cycled_signature(8, 3);
  std::mt19937 gen(42);
  std::vector<Trs_rule> rules;
  for (int i = 0; i < n; ++i) {
    int vars = 0;
    Term<> l = random_term(gen, sig.elements(), 4, &vars);
    while (term_depth(l) != 4)
      l = random_term(gen, sig.elements(), 4, &vars);
    rules.emplace_back(l, Fun(Symbol::from_utf8("s0"), {}));
  }
  const FSet<Trs_rule> rs = FSet<Trs_rule>::from_list(std::move(rules));
  std::size_t states = 0, out_rules = 0;
  for (auto _ : state) {
    const Rr1_reg r = nf_reg(sig, rs);
    states = r.fin.size();
    out_rules = r.ta.rules.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["states"] = static_cast<double>(states);
  state.counters["rules"] = static_cast<double>(out_rules);
}
BENCHMARK(BM_NormalFormsDepth4Arity3)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// The composition of the one-step relations of two ground systems of n rules each.
void BM_ComposeTwoStepRelations(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto [sig, rs0] = ground_rules(n, 7);
  const auto rs1 = ground_rules(n, 99).second;
  const Rule_sets rs{rs0[0], rs1[0]};
  const Rr2_reg a = *build_rr2_reg(sig, rs, one_step(0));
  const Rr2_reg b = *build_rr2_reg(sig, rs, one_step(1));
  std::size_t rules = 0;
  for (auto _ : state) {
    const Rr2_reg c = rr2_composition(sig, a, b);
    rules = c.ta.rules.size();
    benchmark::DoNotOptimize(c);
  }
  state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(BM_ComposeTwoStepRelations)->Arg(10)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorlin::zep
