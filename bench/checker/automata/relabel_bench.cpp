/*
 * Times relabel_ta on layered random automata, with Nat states and with pair states, each at two
 * sizes to show the growth. The input is built before the timed loop.
 */
#include "checker/automata/relabel.hpp"

#include "bench/checker/automata/trim_bench.hpp"

#include <benchmark/benchmark.h>

namespace quorlin::zep::bench {
namespace {

void BM_relabel_ta_nat(benchmark::State& state) {
  const auto reg = layered_nat_reg(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(relabel_ta(reg));
  // The rate counts the rules asked for; epsilon pairs and merged duplicates do not alter it.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_relabel_ta_nat)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

void BM_relabel_ta_pair(benchmark::State& state) {
  const auto reg = layered_pair_reg(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(relabel_ta(reg));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_relabel_ta_pair)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorlin::zep::bench
