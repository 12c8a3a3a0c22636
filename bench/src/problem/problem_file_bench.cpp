// Reading rewrite-system files as a run of the program does: once, in a fresh process, from the
// file to the problems. Many rules, and one term nested deep, each at n and 4n; the counters
// give the least wall and processor times over the runs and the least peak resident size above
// the size before the read.
//
// Nothing in this process parses (the parsing layer's worker thread would not survive the forks).
#include "bench/src/util/fresh_process.hpp"
#include "src/problem/parse.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <sys/stat.h>

namespace {

namespace R = quorlin::readers;

// n rules over many distinct symbols (the same text as the in-process benchmark), fixed seed.
std::string manyRules(std::size_t n) {
  std::mt19937 rng(42);
  std::string text = "(VAR x y)\n(RULES\n";
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t f = rng() % (n / 2 + 1);
    text += "  f" + std::to_string(f) + "(x, g" + std::to_string(i) + "(y)) -> h(y, c" +
            std::to_string(rng() % 100) + ")\n";
  }
  return text + ")\n(COMMENT generated)\n";
}

std::string deepTerm(std::size_t depth) {
  std::string text = "(VAR x)(RULES ";
  for (std::size_t i = 0; i < depth; ++i)
    text += "s(";
  return text + "x" + std::string(depth, ')') + " -> x)";
}

template <class Text>
void readFile(benchmark::State& state, const std::string& name, Text text, std::size_t rules) {
  const std::string path = quorlin::bench::writeInChild(name, text);
  struct stat st {};
  stat(path.c_str(), &st);
  quorlin::bench::freshRuns(
      state,
      [&] {
        std::vector<R::Problem> ps = R::parseProblemFile(path);
        return ps.size() == 1 && ps[0].rules.size() == rules;
      },
      static_cast<double>(st.st_size));
  std::remove(path.c_str());
}

void BM_RulesFile(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  readFile(
      state, std::to_string(n) + ".trs", [n] { return manyRules(n); }, n);
}
BENCHMARK(BM_RulesFile)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void BM_DeepTermFile(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  readFile(
      state, "deep" + std::to_string(n) + ".trs", [n] { return deepTerm(n); }, 1);
}
BENCHMARK(BM_DeepTermFile)
    ->Arg(1000000)
    ->Arg(4000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace
