// Benchmarks of the relation automata whose cost dominates certificate checking: the closure of
// the root steps of a ground system followed by parallel steps anywhere (the rewrite relation's
// reflexive-transitive closure), and the automata of all n-tuples. Inputs come from fixed seeds.
#include "checker/relations/gtt.hpp"
#include "checker/relations/steps.hpp"
#include "checker/relations/tuple.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace quorlin::zep {
namespace {

// `count` symbols with arities 0 .. 3 (every fourth one a constant, so terms end).
Signature bench_signature(int count) {
  std::vector<Signature_entry> out;
  for (int i = 0; i < count; ++i)
    out.emplace_back(Symbol::from_utf8("s" + std::to_string(i)), Nat(i % 4));
  return Signature::from_list(std::move(out));
}

Term<> random_ground_term(std::mt19937& gen, const std::vector<Signature_entry>& sig, int depth) {
  std::vector<const Signature_entry*> pick;
  for (const auto& e : sig)
    if (depth > 1 || e.second.is_zero()) pick.push_back(&e);
  const Signature_entry& e = *pick[gen() % pick.size()];
  std::vector<Term<>> args;
  for (std::size_t i = 0; i < e.second.to_size(); ++i)
    args.push_back(random_ground_term(gen, sig, depth - 1));
  return Fun(e.first, std::move(args));
}

// A ground system of n rules with sides of depth up to 3 over 5 to 20 symbols.
std::pair<Signature, Rule_sets> ground_system(int n) {
  const int symbols = n <= 10 ? 5 : n <= 50 ? 10 : 20;
  const Signature sig = bench_signature(symbols);
  std::mt19937 gen(static_cast<unsigned>(1000 + n));
  std::vector<Trs_rule> rules;
  for (int i = 0; i < n; ++i)
    rules.emplace_back(random_ground_term(gen, sig.elements(), 3),
                       random_ground_term(gen, sig.elements(), 3));
  return {sig, Rule_sets{FSet<Trs_rule>::from_list(std::move(rules))}};
}

void BM_GroundClosure(benchmark::State& state) {
  const auto [sig, rs] = ground_system(static_cast<int>(state.range(0)));
  const Gtt_rel expr = GTrancl(ARoot({Fwd(Nat(0))}));
  std::size_t states = 0;
  for (auto _ : state) {
    const std::optional<Gtt> g = build_gtt_pair(sig, rs, expr);
    states = ta_states(g->first).size();
    benchmark::DoNotOptimize(g);
  }
  state.counters["gtt_states"] = static_cast<double>(states);
}
BENCHMARK(BM_GroundClosure)->Arg(10)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_GroundClosureAnyParallel(benchmark::State& state) {
  const auto [sig, rs] = ground_system(static_cast<int>(state.range(0)));
  const Gtt_rel expr = GTrancl(ARoot({Fwd(Nat(0))}));
  std::size_t rules = 0;
  for (auto _ : state) {
    const std::optional<Gtt> g = build_gtt_pair(sig, rs, expr);
    const Rr2_reg r = any_parallel_reg(sig, *g);
    rules = r.ta.rules.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["result_rules"] = static_cast<double>(rules);
}
// Value automata only up to 50 rules: at 200 the value-level parallel closure outgrows 24 GB (the
// replay builds it densely; the driver benchmarks measure that).
BENCHMARK(BM_GroundClosureAnyParallel)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_AllTuples(benchmark::State& state) {
  const Signature sig = bench_signature(10);
  std::size_t rules = 0;
  for (auto _ : state) {
    const Tuple_reg r = all_tuples_reg(sig, Nat(state.range(0)));
    rules = r.ta.rules.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["result_rules"] = static_cast<double>(rules);
}
BENCHMARK(BM_AllTuples)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorlin::zep
