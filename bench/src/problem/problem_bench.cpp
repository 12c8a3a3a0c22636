// Reading rewrite-system texts: many rules, one long comment, one deep term. Each benchmark runs
// at n and 4n; the times should grow about fourfold.
#include "src/problem/parse.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace R = quorlin::readers;

namespace {

// n rules over many distinct symbols (so the duplicate removals see many names), fixed seed.
std::u32string manyRules(std::size_t n) {
  std::mt19937 rng(42);
  std::string text = "(VAR x y)\n(RULES\n";
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t f = rng() % (n / 2 + 1);
    text += "  f" + std::to_string(f) + "(x, g" + std::to_string(i) + "(y)) -> h(y, c" +
            std::to_string(rng() % 100) + ")\n";
  }
  text += ")\n(COMMENT generated)\n";
  return std::u32string(text.begin(), text.end());
}

void BM_ReadRules(benchmark::State& state) {
  std::u32string text = manyRules(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<R::Problem> ps = R::parseProblemText("bench.trs", text);
    benchmark::DoNotOptimize(ps.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadRules)
    ->Arg(25000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// One comment of the given size in characters, with some nested groups.
void BM_ReadComment(benchmark::State& state) {
  std::size_t size = static_cast<std::size_t>(state.range(0));
  std::u32string body;
  body.reserve(size);
  while (body.size() < size)
    body += U"some words, (a (nested) group) and a line\n";
  std::u32string text = U"(RULES a -> b)(COMMENT " + body + U")";
  for (auto _ : state) {
    std::vector<R::Problem> ps = R::parseProblemText("bench.trs", text);
    benchmark::DoNotOptimize(ps.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadComment)
    ->Arg(2500000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// One rule whose left side is nested n deep.
void BM_ReadDeepTerm(benchmark::State& state) {
  std::size_t depth = static_cast<std::size_t>(state.range(0));
  std::u32string term;
  for (std::size_t i = 0; i < depth; ++i)
    term += U"s(";
  term += U"x" + std::u32string(depth, U')');
  std::u32string text = U"(VAR x)(RULES " + term + U" -> x)";
  for (auto _ : state) {
    std::vector<R::Problem> ps = R::parseProblemText("bench.trs", text);
    benchmark::DoNotOptimize(ps.data());
  }
}
BENCHMARK(BM_ReadDeepTerm)
    ->Arg(250000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
