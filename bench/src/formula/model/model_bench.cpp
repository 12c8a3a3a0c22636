// Growth of equality and rendering over deep and shared model values: time
// for n and for 4n should grow by about 4 (linear in distinct nodes).
#include "src/formula/model/model.hpp"

#include <string>

#include <benchmark/benchmark.h>

namespace quorlin::model {
namespace {

Formula notChain(int depth) {
  Formula f = FTrue;
  for (int i = 0; i < depth; ++i)
    f = FNot(std::move(f));
  return f;
}

Formula iffChain(int k) {
  Formula f = FTrue;
  for (int i = 0; i < k; ++i)
    f = fIff(f, FRR1(R1Terms, i));
  return f;
}

// Two equal deep trees built apart: every node pair is visited once.
void BM_EqualDeepChains(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  Formula a = notChain(n), b = notChain(n);
  for (auto _ : state)
    benchmark::DoNotOptimize(a == b);
  state.SetComplexityN(n);
}
BENCHMARK(BM_EqualDeepChains)->Arg(1 << 14)->Arg(1 << 16)->Arg(1 << 18)->Complexity();

// Two equal fIff chains of k levels (2^k leaves each): linear in k thanks to
// the memo of equal node pairs.
void BM_EqualSharedIffChains(benchmark::State& state) {
  int k = static_cast<int>(state.range(0));
  Formula a = iffChain(k), b = iffChain(k);
  for (auto _ : state)
    benchmark::DoNotOptimize(compare(a, b));
  state.SetComplexityN(k);
}
BENCHMARK(BM_EqualSharedIffChains)->Arg(1 << 8)->Arg(1 << 10)->Arg(1 << 12)->Complexity();

void BM_RenderDeepChain(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  Formula a = notChain(n);
  for (auto _ : state)
    benchmark::DoNotOptimize(render(a));
  state.SetComplexityN(n);
}
BENCHMARK(BM_RenderDeepChain)->Arg(1 << 14)->Arg(1 << 16)->Arg(1 << 18)->Complexity();

// Building and freeing a deep chain (the iterative destructor).
void BM_BuildAndFreeDeepChain(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(notChain(n).identity());
  state.SetComplexityN(n);
}
BENCHMARK(BM_BuildAndFreeDeepChain)->Arg(1 << 14)->Arg(1 << 16)->Arg(1 << 18)->Complexity();

} // namespace
} // namespace quorlin::model
