// Benchmarks of the constructions over interned patterns: the normal forms of one left side
// nested n deep (unary, binary with a variable beside each level, and binary ground), of a wide
// symbol blocked at one argument tuple, and the root-step pair of a deep rule with the step
// automaton built from it. Each runs at n and 4n.
#include "checker/relations/gtt.hpp"
#include "checker/relations/relations.hpp"
#include "checker/relations/steps.hpp"
#include "checker/relations/term_sets.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace quorlin::zep {
namespace {

Symbol s(const char* name) { return Symbol::from_utf8(name); }

// f(f(...f(a)...)) with n symbols f; with `binary`, g(x_i, ...) instead of f(...).
Term<> nested(int n, bool binary) {
  Term<> t = Fun(s("a"), {});
  for (int i = 0; i < n; ++i)
    t = binary ? Fun(s("g"), {Var(Symbol::from_utf8("x" + std::to_string(i))), t})
               : Fun(s("f"), {t});
  return t;
}

Signature small_signature() {
  return Signature::from_list(
      {{s("a"), Nat(0)}, {s("b"), Nat(0)}, {s("f"), Nat(1)}, {s("g"), Nat(2)}});
}

// Times nf_reg and reports the size of its result.
void time_normal_forms(benchmark::State& state, const Signature& sig, const FSet<Trs_rule>& rs) {
  std::size_t states = 0, rules = 0;
  for (auto _ : state) {
    const Rr1_reg r = nf_reg(sig, rs);
    states = r.fin.size();
    rules = r.ta.rules.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["states"] = static_cast<double>(states);
  state.counters["rules"] = static_cast<double>(rules);
}

void deep_normal_forms(benchmark::State& state, bool binary) {
  const int n = static_cast<int>(state.range(0));
  const FSet<Trs_rule> rs = FSet<Trs_rule>::from_list({{nested(n, binary), Fun(s("a"), {})}});
  const Signature sig = small_signature();
  time_normal_forms(state, sig, rs);
}
void BM_DeepNormalForms(benchmark::State& state) { deep_normal_forms(state, false); }
void BM_DeepNormalFormsBinary(benchmark::State& state) { deep_normal_forms(state, true); }
BENCHMARK(BM_DeepNormalForms)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepNormalFormsBinary)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// g(g(...g(a, b)..., b), b): ground, every level its own state, b beside each.
void BM_DeepGroundBinaryNormalForms(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Term<> t = Fun(s("a"), {});
  for (int i = 0; i < n; ++i)
    t = Fun(s("g"), {t, Fun(s("b"), {})});
  const FSet<Trs_rule> rs = FSet<Trs_rule>::from_list({{t, Fun(s("a"), {})}});
  time_normal_forms(state, small_signature(), rs);
}
BENCHMARK(BM_DeepGroundBinaryNormalForms)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Arg(128000)
    ->Unit(benchmark::kMillisecond);

// h of arity n over four constants, one left side h(a, b, a, b, ...).
void BM_WideNormalForms(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Term<>> args;
  for (int i = 0; i < n; ++i)
    args.push_back(Fun(s(i % 2 ? "b" : "a"), {}));
  const FSet<Trs_rule> rs = FSet<Trs_rule>::from_list({{Fun(s("h"), args), Fun(s("c"), {})}});
  const Signature sig = Signature::from_list({{s("a"), Nat(0)},
                                              {s("b"), Nat(0)},
                                              {s("c"), Nat(0)},
                                              {s("d"), Nat(0)},
                                              {s("f"), Nat(1)},
                                              {s("h"), Nat(static_cast<std::size_t>(n))}});
  time_normal_forms(state, sig, rs);
}
BENCHMARK(BM_WideNormalForms)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

// The root-step pair of f^n(a) -> g(x, f^n(a))-like deep sides and its trimmed step automaton.
void BM_DeepPatternTransducer(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const FSet<Trs_rule> rs = FSet<Trs_rule>::from_list(
      {{nested(n, false), Fun(s("a"), {})}, {nested(n / 2, true), nested(n / 2, false)}});
  const Signature sig = small_signature();
  std::size_t rules = 0;
  for (auto _ : state) {
    const Gtt g = root_step_gtt(sig, rs);
    const Rr2_reg step = root_step_reg(g);
    rules = g.first.rules.size() + g.second.rules.size();
    benchmark::DoNotOptimize(step);
  }
  state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(BM_DeepPatternTransducer)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorlin::zep
