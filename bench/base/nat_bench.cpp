// Naturals: the word fast path against the GMP path.
#include "base/nat.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace quorlin {
namespace {

void BM_NatAddSmall(benchmark::State& state) {
  Nat a = 12345, b = 678;
  // Each sum feeds the next addition, so the iterations form one dependent chain.
  for (auto _ : state) {
    a = a + b;
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_NatAddSmall);

void BM_NatAddBig(benchmark::State& state) {
  // Adding 2^90 to 2^100 takes 1024 iterations to double a, so the operand grows slowly.
  Nat a = Nat::pow2(100), b = Nat::pow2(90);
  for (auto _ : state) {
    a = a + b;
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_NatAddBig);

void BM_NatCompareSmall(benchmark::State& state) {
  Nat a = 12345, b = 12346;
  for (auto _ : state) benchmark::DoNotOptimize(compare(a, b));
}
BENCHMARK(BM_NatCompareSmall);

void BM_NatCompareBig(benchmark::State& state) {
  // The operands differ only in the lowest bit, so their lengths cannot settle the order.
  Nat a = Nat::pow2(200), b = Nat::pow2(200) + Nat(1);
  for (auto _ : state) benchmark::DoNotOptimize(compare(a, b));
}
BENCHMARK(BM_NatCompareBig);

} // namespace
} // namespace quorlin
