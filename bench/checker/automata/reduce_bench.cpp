// The bisimulation quotient on growing automata: time for n and 4n should grow near n log n.
// The random family runs at three sizes: its rules reach states in no order, so from 25000 to
// 100000 the working set leaves the processor caches as well, and only the step from 100000 to
// 400000 shows the algorithm's own growth.
#include "checker/automata/dense/reduce.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace quorlin::zep::dense {
namespace {

// The quotient of `a` by its coarsest backward bisimulation, whatever its size.
Dense_ta quotient_by_bisimulation(const Dense_ta& a) {
  return quotient(a, backward_bisimulation(a));
}

// Two copies of the chain f^k(a) for k < n (the worst case of plain signature refinement: one
// split per round), each chain state also reached by g from the state below.
Dense_ta doubled_chain(std::size_t n) {
  auto table = std::make_shared<Symbol_table>();
  const Sym a = table->entry(Symbol::from_utf8("a")), f = table->entry(Symbol::from_utf8("f")),
            g = table->entry(Symbol::from_utf8("g"));
  Dense_ta t(table, 1);
  t.add_states(static_cast<State>(2 * n));
  for (State base : {State{0}, static_cast<State>(n)}) {
    t.add_rule(&a, nullptr, 0, base);
    for (State k = 1; k < n; ++k) {
      const State arg = base + k - 1;
      t.add_rule(&f, &arg, 1, base + k);
      t.add_rule(&g, &arg, 1, base + k);
    }
    t.add_final(base + static_cast<State>(n) - 1);
  }
  return t;
}

// A random two-track automaton of n states and 4n rules over unary and binary symbols,
// doubled so that half of its states merge.
Dense_ta doubled_random(std::size_t n) {
  auto table = std::make_shared<Symbol_table>();
  for (const char* s : {"a", "b", "f", "g", "h"})
    table->intern(Symbol::from_utf8(s));
  std::mt19937 rng(5);
  auto pick = [&rng](std::size_t k) {
    return static_cast<State>(std::uniform_int_distribution<std::size_t>(0, k - 1)(rng));
  };
  Dense_ta t(table, 2);
  t.add_states(static_cast<State>(2 * n));
  std::vector<std::vector<State>> rows;
  for (std::size_t r = 0; r < 4 * n; ++r) {
    const Sym row[2] = {static_cast<Sym>(1 + pick(5)), static_cast<Sym>(1 + pick(5))};
    const std::size_t arity = std::max(row[0] > 4   ? 2
                                       : row[0] > 2 ? 1
                                                    : 0,
                                       row[1] > 4   ? 2
                                       : row[1] > 2 ? 1
                                                    : 0);
    std::vector<State> args;
    for (std::size_t i = 0; i < arity; ++i)
      args.push_back(pick(n));
    const State target = pick(n);
    t.add_rule(row, args.data(), args.size(), target);
    for (State& q : args)
      q += static_cast<State>(n);
    t.add_rule(row, args.data(), args.size(), target + static_cast<State>(n));
  }
  t.set_finals({0, static_cast<State>(n)});
  return t;
}

void BM_reduce_doubled_chain(benchmark::State& state) {
  const Dense_ta t = doubled_chain(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(quotient_by_bisimulation(t));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(t.rule_count()));
}
BENCHMARK(BM_reduce_doubled_chain)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_reduce_doubled_random(benchmark::State& state) {
  const Dense_ta t = doubled_random(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(quotient_by_bisimulation(t));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(t.rule_count()));
}
BENCHMARK(BM_reduce_doubled_random)
    ->Arg(25000)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorlin::zep::dense
