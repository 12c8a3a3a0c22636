// Benchmarks of the composition alone, at n and 4n, on the operands a confluence replay
// composes: the inverse step with the reflexive-transitive step relation of the ground chain
// system (every pair of an inverse step and a rewrite sequence through one middle constant is a
// product rule, almost all equal once the middle is erased), and the inverse root step with the
// parallel closure of the rule f(f(...f(a)...)) -> a nested n deep over f and a; and both
// systems' rewrite sequences with inverse rewrite sequences. The operands are
// built once, outside the timing.
#include "checker/relations/composition.hpp"
#include "checker/relations/relations.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace quorlin::zep {
namespace {

Symbol sym(const std::string& name) { return Symbol::from_utf8(name); }
Term<> constant(const std::string& name) { return Fun(sym(name), {}); }

// a_i -> a_(i+1), a_i -> b_i, b_i -> a_(i+1): n rules in blocks of three.
std::pair<Signature, Rule_sets> chain_system(int n) {
  std::vector<Signature_entry> sig;
  std::vector<Trs_rule> rules;
  for (int i = 0; static_cast<int>(rules.size()) < n; ++i) {
    const std::string a = "a" + std::to_string(i), b = "b" + std::to_string(i),
                      next = "a" + std::to_string(i + 1);
    sig.emplace_back(sym(a), Nat(0));
    sig.emplace_back(sym(b), Nat(0));
    sig.emplace_back(sym(next), Nat(0));
    rules.emplace_back(constant(a), constant(next));
    rules.emplace_back(constant(a), constant(b));
    rules.emplace_back(constant(b), constant(next));
  }
  return {Signature::from_list(std::move(sig)),
          Rule_sets{FSet<Trs_rule>::from_list(std::move(rules))}};
}

// f^n(a) -> a over f and a only.
std::pair<Signature, Rule_sets> deep_unary_system(int n) {
  Term<> lhs = constant("a");
  for (int i = 0; i < n; ++i)
    lhs = Fun(sym("f"), {lhs});
  std::vector<Signature_entry> sig{{sym("a"), Nat(0)}, {sym("f"), Nat(1)}};
  return {Signature::from_list(std::move(sig)),
          Rule_sets{FSet<Trs_rule>::from_list({Trs_rule(lhs, constant("a"))})}};
}

void run_composition(benchmark::State& state, const std::pair<Signature, Rule_sets>& system,
                     const Rr2_rel& first, const Rr2_rel& second) {
  const auto r = build_rr2_reg(system.first, system.second, first);
  const auto s = build_rr2_reg(system.first, system.second, second);
  std::size_t rules = 0;
  for (auto _ : state) {
    const Rr2_reg c = rr2_composition(system.first, *r, *s);
    rules = c.ta.rules.size();
    benchmark::DoNotOptimize(c);
  }
  state.counters["result_rules"] = static_cast<double>(rules);
}

void BM_ComposeInverseStepWithSteps(benchmark::State& state) {
  run_composition(state, chain_system(static_cast<int>(state.range(0))),
                  R2GTT_Rel(ARoot({Bwd(Nat(0))}), PAny, ESingle),
                  R2GTT_Rel(GTrancl(ARoot({Fwd(Nat(0))})), PAny, EParallel));
}
BENCHMARK(BM_ComposeInverseStepWithSteps)->Arg(99)->Arg(396)->Unit(benchmark::kMillisecond);

void BM_ComposeStepsWithInverseSteps(benchmark::State& state) {
  run_composition(state, chain_system(static_cast<int>(state.range(0))),
                  R2GTT_Rel(GTrancl(ARoot({Fwd(Nat(0))})), PAny, EParallel),
                  R2GTT_Rel(GTrancl(ARoot({Bwd(Nat(0))})), PAny, EParallel));
}
BENCHMARK(BM_ComposeStepsWithInverseSteps)->Arg(99)->Arg(396)->Unit(benchmark::kMillisecond);

void BM_ComposeDeepInverseRootStep(benchmark::State& state) {
  run_composition(state, deep_unary_system(static_cast<int>(state.range(0))),
                  R2GTT_Rel(ARoot({Bwd(Nat(0))}), PAny, ESingle),
                  R2GTT_Rel(GTrancl(ARoot({Fwd(Nat(0))})), PAny, EParallel));
}
BENCHMARK(BM_ComposeDeepInverseRootStep)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_ComposeDeepSteps(benchmark::State& state) {
  run_composition(state, deep_unary_system(static_cast<int>(state.range(0))),
                  R2GTT_Rel(GTrancl(ARoot({Fwd(Nat(0))})), PAny, EParallel),
                  R2GTT_Rel(GTrancl(ARoot({Bwd(Nat(0))})), PAny, EParallel));
}
BENCHMARK(BM_ComposeDeepSteps)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorlin::zep
