/*
 * Times trim_reg on layered automata whose states are either plain naturals or pairs, at n and 4n
 * rules. Each iteration trims the same const input, built outside the timing.
 */
#include "checker/automata/trim.hpp"

#include "bench/checker/automata/trim_bench.hpp"

#include <benchmark/benchmark.h>

namespace quorlin::zep::bench {
namespace {

void BM_trim_reg_nat(benchmark::State& state) {
  const auto reg = layered_nat_reg(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(trim_reg(reg));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_trim_reg_nat)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

void BM_trim_reg_pair(benchmark::State& state) {
  // The generator's seed is fixed, so only the state type separates this input from the Nat one.
  const auto reg = layered_pair_reg(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(trim_reg(reg));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_trim_reg_pair)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorlin::zep::bench
