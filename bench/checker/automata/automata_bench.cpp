// Benchmarks of the tree-automaton operations whose cost dominates certificate checking.
// Inputs are generated with fixed seeds; each benchmark runs at n and 4n to show the growth.
#include "checker/automata/automata.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace quorlin::zep {
namespace {

using NRule = Ta_rule<Nat, Symbol>;

std::vector<Symbol> symbols(int n) {
  std::vector<Symbol> out;
  for (int i = 0; i < n; ++i)
    out.push_back(Symbol::from_utf8("s" + std::to_string(i)));
  return out;
}

// a -> 0, f(i-1) -> i: every state reached, one after the other.
void BM_ReachableChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Symbol a = Symbol::from_utf8("a"), f = Symbol::from_utf8("f");
  std::vector<NRule> rs{TA_rule(a, std::vector<Nat>{}, Nat(0))};
  for (int i = 1; i < n; ++i)
    rs.push_back(TA_rule(f, std::vector<Nat>{Nat(i - 1)}, Nat(i)));
  Ta<Nat, Symbol> ta = TA(FSet<NRule>::from_list(std::move(rs)), FSet<std::pair<Nat, Nat>>());
  for (auto _ : state) {
    FSet<Nat> r = ta_reachable_states(ta);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ReachableChain)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// An automaton with n states over a, b (constants), f (unary) and g (binary): per state one f
// rule and one g rule with random partners, half the states final.
Reg<Nat, List_symbol> random_track_reg(std::mt19937& gen, int n) {
  std::uniform_int_distribution<int> st(0, n - 1);
  auto sym = [](const char* s) { return List_symbol{Opt_symbol(Symbol::from_utf8(s))}; };
  const List_symbol a = sym("a"), b = sym("b"), f = sym("f"), g = sym("g");
  std::vector<Ta_rule<Nat, List_symbol>> rs;
  rs.push_back(TA_rule(a, std::vector<Nat>{}, Nat(st(gen))));
  rs.push_back(TA_rule(b, std::vector<Nat>{}, Nat(st(gen))));
  std::vector<Nat> fin;
  for (int i = 0; i < n; ++i) {
    rs.push_back(TA_rule(f, std::vector<Nat>{Nat(i)}, Nat(st(gen))));
    rs.push_back(TA_rule(g, std::vector<Nat>{Nat(i), Nat(st(gen))}, Nat(st(gen))));
    if (gen() % 2) fin.emplace_back(i);
  }
  return make_reg(
      FSet<Nat>::from_list(std::move(fin)),
      TA(FSet<Ta_rule<Nat, List_symbol>>::from_list(std::move(rs)), FSet<std::pair<Nat, Nat>>()));
}

void BM_ProductChainOfFive(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 gen(42);
  std::vector<Reg<Nat, List_symbol>> xs;
  for (int i = 0; i < 5; ++i)
    xs.push_back(random_track_reg(gen, n));
  Reg<Nat, List_symbol> first = xs.front();
  xs.erase(xs.begin());
  std::size_t states = 0;
  for (auto _ : state) {
    Reg<Nat, List_symbol> r = product_reg(first, xs);
    states = ta_states(r.ta).size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["result_states"] = static_cast<double>(states);
}
BENCHMARK(BM_ProductChainOfFive)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

// n rules in each automaton of a ground tree transducer: n*n paired rules.
Ta<Nat, Symbol> random_ta(std::mt19937& gen, int rules, int states, int nsyms) {
  std::uniform_int_distribution<int> st(0, states - 1), sy(0, nsyms - 1);
  const std::vector<Symbol> syms = symbols(nsyms);
  std::vector<NRule> rs;
  while (static_cast<int>(rs.size()) < rules) {
    int s = sy(gen);
    int arity = s % 3; // each symbol has one arity
    std::vector<Nat> args;
    for (int i = 0; i < arity; ++i)
      args.emplace_back(st(gen));
    rs.push_back(TA_rule(syms[static_cast<std::size_t>(s)], std::move(args), Nat(st(gen))));
  }
  return TA(FSet<NRule>::from_list(std::move(rs)), FSet<std::pair<Nat, Nat>>());
}

void BM_BuildTaFromImages(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 gen(7);
  auto gtt = std::make_pair(random_ta(gen, n, n / 2, 30), random_ta(gen, n, n / 2, 30));
  std::size_t rules = 0;
  for (auto _ : state) {
    auto r = build_ta_from_images(gtt);
    rules = r.ta.rules.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(BM_BuildTaFromImages)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ReachableStatePairs(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 gen(9);
  Ta<Nat, Symbol> a = random_ta(gen, n, n / 4, 200);
  Ta<Nat, Symbol> b = random_ta(gen, n, n / 4, 200);
  std::size_t pairs = 0;
  for (auto _ : state) {
    auto r = reachable_state_pairs(a.rules, a.eps, b.rules, b.eps);
    pairs = r.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_ReachableStatePairs)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorlin::zep
