// Benchmarks of the relation automata that a certificate replay builds, at n and 4n: the
// composition of the reflexive-transitive rewrite relation with the inverse step (the peak of a
// confluence proof), the same composition over one rule nested n deep, the parallel step of a
// ground system, and the normal forms of the deep rule. Everything goes through the public
// entry points `build_rr2_reg` / `build_rr1_reg` / `rr2_composition`, so the figures stay
// comparable whatever the constructions inside become; then the epsilon-keeping peaks and joins
// and their difference emptiness test. Inputs come from fixed seeds.
#include "checker/relations/composition.hpp"
#include "checker/relations/difference.hpp"
#include "checker/relations/gtt.hpp"
#include "checker/relations/relations.hpp"
#include "checker/relations/root_step.hpp"
#include "checker/relations/steps.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace quorlin::zep {
namespace {

Symbol sym(const std::string& name) { return Symbol::from_utf8(name); }

Term<> constant(const std::string& name) { return Fun(sym(name), {}); }

// The confluent chain system a_i -> a_(i+1), a_i -> b_i, b_i -> a_(i+1), in whole blocks of
// three rules (at least n rules).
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

// f(f(...f(a)...)) -> a with f nested n deep, over f, a and a binary g.
std::pair<Signature, Rule_sets> deep_system(int n) {
  Term<> lhs = constant("a");
  for (int i = 0; i < n; ++i)
    lhs = Fun(sym("f"), {lhs});
  std::vector<Signature_entry> sig{{sym("a"), Nat(0)}, {sym("f"), Nat(1)}, {sym("g"), Nat(2)}};
  return {Signature::from_list(std::move(sig)),
          Rule_sets{FSet<Trs_rule>::from_list({Trs_rule(lhs, constant("a"))})}};
}

// Random ground rules with sides of depth <= 2 over four constants, two unary and two binary
// symbols.
Term<> random_term(std::mt19937& gen, int depth) {
  static const char* const constants[] = {"a", "b", "c", "d"};
  static const char* const unary[] = {"f", "g"};
  static const char* const binary[] = {"h", "k"};
  const unsigned pick = gen() % 10;
  if (depth == 0 || pick < 3) return constant(constants[gen() % 4]);
  if (pick < 7) return Fun(sym(unary[gen() % 2]), {random_term(gen, depth - 1)});
  Term<> l = random_term(gen, depth - 1);
  Term<> r = random_term(gen, depth - 1);
  return Fun(sym(binary[gen() % 2]), {l, r});
}

std::pair<Signature, Rule_sets> random_ground_system(int n) {
  std::mt19937 gen(static_cast<unsigned>(7000 + n));
  std::vector<Trs_rule> rules;
  for (int i = 0; i < n; ++i) {
    Term<> l = random_term(gen, 2);
    Term<> r = random_term(gen, 2);
    rules.emplace_back(l, r);
  }
  std::vector<Signature_entry> sig;
  for (const char* c : {"a", "b", "c", "d"})
    sig.emplace_back(sym(c), Nat(0));
  for (const char* f : {"f", "g"})
    sig.emplace_back(sym(f), Nat(1));
  for (const char* h : {"h", "k"})
    sig.emplace_back(sym(h), Nat(2));
  return {Signature::from_list(std::move(sig)),
          Rule_sets{FSet<Trs_rule>::from_list(std::move(rules))}};
}

// ->* and <- of system 0.
Rr2_rel steps_eq() { return R2GTT_Rel(GTrancl(ARoot({Fwd(Nat(0))})), PAny, EParallel); }
Rr2_rel inverse_step() { return R2GTT_Rel(ARoot({Bwd(Nat(0))}), PAny, ESingle); }

// Times `build()` (an optional automaton) and reports the size of the last result.
template <class Build>
void run_build(benchmark::State& state, const Build& build) {
  std::size_t rules = 0;
  for (auto _ : state) {
    const auto r = build();
    rules = r->ta.rules.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["result_rules"] = static_cast<double>(rules);
}

void run_rr2(benchmark::State& state, const std::pair<Signature, Rule_sets>& system,
             const Rr2_rel& expr) {
  run_build(state, [&] { return build_rr2_reg(system.first, system.second, expr); });
}

void BM_CompositionStepsInverse(benchmark::State& state) {
  run_rr2(state, chain_system(static_cast<int>(state.range(0))),
          R2Comp(steps_eq(), inverse_step()));
}
BENCHMARK(BM_CompositionStepsInverse)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_CompositionStepsInverseRandom(benchmark::State& state) {
  run_rr2(state, random_ground_system(static_cast<int>(state.range(0))),
          R2Comp(steps_eq(), inverse_step()));
}
BENCHMARK(BM_CompositionStepsInverseRandom)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_DeepComposition(benchmark::State& state) {
  run_rr2(state, deep_system(static_cast<int>(state.range(0))), R2Comp(steps_eq(), inverse_step()));
}
BENCHMARK(BM_DeepComposition)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ParallelStep(benchmark::State& state) {
  run_rr2(state, random_ground_system(static_cast<int>(state.range(0))),
          R2GTT_Rel(ARoot({Fwd(Nat(0))}), PAny, EParallel));
}
BENCHMARK(BM_ParallelStep)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_DeepNormalForms(benchmark::State& state) {
  const auto system = deep_system(static_cast<int>(state.range(0)));
  const Rr1_rel expr = R1NF({Fwd(Nat(0))});
  run_build(state, [&] { return build_rr1_reg(system.first, system.second, expr); });
}
BENCHMARK(BM_DeepNormalForms)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

// ---- The composition alone, on operands built once outside the timing: the inverse step with
// the rewrite sequences of the chain system (every pair of an inverse step and a rewrite
// sequence through one middle constant is a product rule, almost all equal once the middle is
// erased), the inverse root step with the parallel closure of f^n(a) -> a, and both systems'
// rewrite sequences with inverse rewrite sequences.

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

// ---- Peaks and joins of a confluence proof from transducers that keep their epsilon pairs:
// building both any-parallel automata, then the difference emptiness test alone (random ground
// systems: a witness stops it early or none exists; the chain: none exists, so it runs to the
// end, and its epsilon chains make the sets of the subset construction large).

struct Peaks_joins {
  Rr2_reg peaks, joins;
};

Peaks_joins eps_peaks_joins(const std::pair<Signature, Rule_sets>& system) {
  const Gtt_rel star = GTrancl(ARoot({Fwd(Nat(0))}));
  auto build = [&](const Gtt_rel& e) {
    return any_parallel_eps_reg(system.first, *build_gtt_pair_eps(system.first, system.second, e));
  };
  return {build(GComp(GInv(star), star)), build(GComp(star, GInv(star)))};
}

void run_eps(benchmark::State& state, const std::pair<Signature, Rule_sets>& system) {
  std::size_t rules = 0, eps = 0;
  for (auto _ : state) {
    const Peaks_joins pj = eps_peaks_joins(system);
    rules = pj.peaks.ta.rules.size() + pj.joins.ta.rules.size();
    eps = pj.peaks.ta.eps.size() + pj.joins.ta.eps.size();
    benchmark::DoNotOptimize(pj);
  }
  state.counters["result_rules"] = static_cast<double>(rules);
  state.counters["result_eps"] = static_cast<double>(eps);
}

void run_difference_empty(benchmark::State& state, const std::pair<Signature, Rule_sets>& system) {
  const Peaks_joins pj = eps_peaks_joins(system);
  bool empty = false;
  for (auto _ : state) {
    empty = rr2_difference_empty(pj.peaks, pj.joins);
    benchmark::DoNotOptimize(empty);
  }
  state.counters["empty"] = empty ? 1 : 0;
}

void BM_EpsPeaksJoinsRandom(benchmark::State& state) {
  run_eps(state, random_ground_system(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_EpsPeaksJoinsRandom)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);

void BM_EpsDifferenceEmptyRandom(benchmark::State& state) {
  run_difference_empty(state, random_ground_system(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_EpsDifferenceEmptyRandom)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);

void BM_EpsDifferenceEmptyChain(benchmark::State& state) {
  run_difference_empty(state, chain_system(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_EpsDifferenceEmptyChain)->Arg(15)->Arg(60)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorlin::zep
