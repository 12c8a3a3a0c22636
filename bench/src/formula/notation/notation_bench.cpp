// Parsing time of the formula notation as the input grows: long
// conjunctions, equivalence chains and nested quantifiers, each at n and 4n.
// Inputs are generated deterministically. A parse runs on a thread of its
// own (with a large stack), so the figures are wall-clock times.
#include "src/formula/notation/notation.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace quorlin;
using model::Formula;

std::string conjunction(int n) {
  std::string text = "forall x, y (x -> y";
  for (int i = 1; i < n; ++i)
    text += i % 2 ? " & y ->* x" : " & x <-> y";
  return text + ")";
}

std::string equivalenceChain(int n) {
  std::string text = "forall x (x -> x";
  for (int i = 1; i < n; ++i)
    text += " <=> x ->* x";
  return text + ")";
}

std::string nestedQuantifiers(int n) {
  std::string text;
  for (int i = 0; i < n; ++i)
    text += (i % 2 ? "exists x" : "forall x") + std::to_string(i) + " (";
  text += "x0 -> x" + std::to_string(n - 1);
  return text + std::string(n, ')');
}

// Distinct formula nodes: what the value costs in memory.
std::size_t distinctNodes(const Formula& root) {
  std::unordered_set<const void*> seen;
  std::vector<Formula> stack{root};
  while (!stack.empty()) {
    Formula f = stack.back();
    stack.pop_back();
    if (!seen.insert(f.identity()).second) continue;
    if (const auto* x = f.get_if<model::formula::FAnd>())
      stack.insert(stack.end(), x->fs.begin(), x->fs.end());
    if (const auto* x = f.get_if<model::formula::FOr>())
      stack.insert(stack.end(), x->fs.begin(), x->fs.end());
    if (const auto* x = f.get_if<model::formula::FNot>()) stack.push_back(x->f);
    if (const auto* x = f.get_if<model::formula::FForall>()) stack.push_back(x->f);
    if (const auto* x = f.get_if<model::formula::FExists>()) stack.push_back(x->f);
  }
  return seen.size();
}

void run(benchmark::State& state, const std::string& text) {
  std::size_t nodes = 0;
  for (auto _ : state) {
    parsing::Result<Formula> r = notation::parseFormulaPrime(text);
    if (!r) {
      state.SkipWithError("parse failed");
      return;
    }
    nodes = distinctNodes(r.value());
    benchmark::DoNotOptimize(nodes);
  }
  state.counters["nodes"] = static_cast<double>(nodes);
}

void BM_Conjunction(benchmark::State& state) {
  run(state, conjunction(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Conjunction)
    ->Arg(2500)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_EquivalenceChain(benchmark::State& state) {
  run(state, equivalenceChain(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_EquivalenceChain)
    ->Arg(15)
    ->Arg(60)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_NestedQuantifiers(benchmark::State& state) {
  run(state, nestedQuantifiers(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_NestedQuantifiers)
    ->Arg(500)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
