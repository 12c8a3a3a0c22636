// Finite sets: merges, bulk building and insertion of sets into a set of sets.
// Inputs come from a fixed-seed generator; sizes n and 4n show the growth.
#include "base/fset.hpp"
#include "base/fset_relations.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <vector>

namespace quorlin {
namespace {

std::vector<Nat> random_nats(std::size_t n, std::uint64_t range, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::vector<Nat> v;
  v.reserve(n);
  for (std::size_t i = 0; i < n; ++i) v.emplace_back(rng() % range);
  return v;
}

// Union and intersection of two sets of n elements (half of them shared on average).
void BM_SupSet(benchmark::State& state) {
  auto n = static_cast<std::size_t>(state.range(0));
  auto a = fset_of_list(random_nats(n, 2 * n, 1));
  auto b = fset_of_list(random_nats(n, 2 * n, 2));
  for (auto _ : state) benchmark::DoNotOptimize(sup_set(a, b));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * n));
}
BENCHMARK(BM_SupSet)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

void BM_InfSet(benchmark::State& state) {
  auto n = static_cast<std::size_t>(state.range(0));
  auto a = fset_of_list(random_nats(n, 2 * n, 1));
  auto b = fset_of_list(random_nats(n, 2 * n, 2));
  for (auto _ : state) benchmark::DoNotOptimize(inf_set(a, b));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * n));
}
BENCHMARK(BM_InfSet)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

// Baseline: the same union with std::set (a balanced tree).
void BM_SupSet_StdSetBaseline(benchmark::State& state) {
  auto n = static_cast<std::size_t>(state.range(0));
  auto va = random_nats(n, 2 * n, 1);
  auto vb = random_nats(n, 2 * n, 2);
  std::set<Nat> a(va.begin(), va.end()), b(vb.begin(), vb.end());
  for (auto _ : state) {
    std::set<Nat> u = a;
    u.insert(b.begin(), b.end());
    benchmark::DoNotOptimize(u);
  }
}
BENCHMARK(BM_SupSet_StdSetBaseline)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

// Sets of states: n sets of 1 to 8 states from 0..63, inserted one at a time into a set of sets
// (keyed by the container set order).
std::vector<FSet<Nat>> state_sets(std::size_t n) {
  std::mt19937_64 rng(7);
  std::vector<FSet<Nat>> out;
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<Nat> v;
    std::size_t k = 1 + rng() % 8;
    for (std::size_t j = 0; j < k; ++j) v.emplace_back(rng() % 64);
    out.push_back(fset_of_list(std::move(v)));
  }
  return out;
}

// Inserting into a set that nobody else holds (the in-place path).
void BM_InsertSetsOfStates(benchmark::State& state) {
  auto sets = state_sets(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    FSet<FSet<Nat>> ss;
    for (const auto& s : sets) ss = insert(s, std::move(ss));
    benchmark::DoNotOptimize(ss);
  }
}
BENCHMARK(BM_InsertSetsOfStates)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Baseline: inserting while the previous set is still held (every insertion copies).
void BM_InsertSetsOfStates_CopyBaseline(benchmark::State& state) {
  auto sets = state_sets(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    FSet<FSet<Nat>> ss;
    for (const auto& s : sets) {
      FSet<FSet<Nat>> next = insert(s, ss);
      ss = next;
    }
    benchmark::DoNotOptimize(ss);
  }
}
BENCHMARK(BM_InsertSetsOfStates_CopyBaseline)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Variant: building the set of sets at once from the list.
void BM_BuildSetOfSetsFromList(benchmark::State& state) {
  auto sets = state_sets(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(fset_of_list(sets));
}
BENCHMARK(BM_BuildSetOfSetsFromList)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_Trancl(benchmark::State& state) {
  auto n = static_cast<std::size_t>(state.range(0));
  std::mt19937_64 rng(3);
  std::vector<std::pair<Nat, Nat>> edges;
  for (std::size_t i = 0; i < 2 * n; ++i) edges.emplace_back(rng() % n, rng() % n);
  auto r = fset_of_list(std::move(edges));
  for (auto _ : state) benchmark::DoNotOptimize(trancl(r));
}
BENCHMARK(BM_Trancl)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorlin
