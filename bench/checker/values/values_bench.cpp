// Checker values: comparison of deep terms and of symbols with long shared prefixes, and
// building a rule set from an unsorted list with duplicates. Sizes n and 4n show the growth;
// inputs come from a fixed-seed generator.
#include "checker/values/values.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace quorlin::zep {
namespace {

Term<> deep_term(std::int64_t depth, const char* leaf) {
  Term<> t = Var(Symbol::from_utf8(leaf));
  Symbol f = Symbol::from_utf8("f");
  for (std::int64_t i = 0; i < depth; ++i) t = Fun(f, {t, Fun(Symbol::from_utf8("a"), {})});
  return t;
}

// Two structurally equal, separately built terms: the walk visits every node.
void BM_CompareDeepTerms(benchmark::State& state) {
  Term<> a = deep_term(state.range(0), "x");
  Term<> b = deep_term(state.range(0), "x");
  for (auto _ : state) benchmark::DoNotOptimize(comparator_terma(a, b));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CompareDeepTerms)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

// The same object: the identity shortcut answers at once.
void BM_CompareDeepTerms_SameObject(benchmark::State& state) {
  Term<> a = deep_term(state.range(0), "x");
  Term<> b = a;
  for (auto _ : state) benchmark::DoNotOptimize(comparator_terma(a, b));
}
BENCHMARK(BM_CompareDeepTerms_SameObject)->Arg(100000)->Arg(400000);

// Sharing below the root: the walk stops at the shared subterm.
void BM_CompareDeepTerms_SharedArguments(benchmark::State& state) {
  Term<> s = deep_term(state.range(0), "x");
  Term<> a = Fun(Symbol::from_utf8("g"), {s});
  Term<> b = Fun(Symbol::from_utf8("g"), {s});
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_CompareDeepTerms_SharedArguments)->Arg(100000)->Arg(400000);

void BM_EqualDeepFormulas(benchmark::State& state) {
  Formula a = FRR1(R1Terms(), 0), b = FRR1(R1Terms(), 0);
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    a = FNot(FAnd({a, FRR2(r2Eq(), 0, 1)}));
    b = FNot(FAnd({b, FRR2(r2Eq(), 0, 1)}));
  }
  for (auto _ : state) benchmark::DoNotOptimize(equal_formula(a, b));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EqualDeepFormulas)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

std::u32string long_name(std::int64_t n, char32_t last) {
  std::u32string s(static_cast<std::size_t>(n), U'p');
  s.push_back(last);
  return s;
}

// Symbols that share a prefix of length n and differ in the last code point.
void BM_CompareSymbolsLongPrefix(benchmark::State& state) {
  Symbol a(long_name(state.range(0), U'a'));
  Symbol b(long_name(state.range(0), U'b'));
  for (auto _ : state) benchmark::DoNotOptimize(comparator_symbol(a, b));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_CompareSymbolsLongPrefix)->Arg(1000)->Arg(4000)->Arg(100000)->Arg(400000);

// Copies of one symbol: the shared buffer answers at once.
void BM_CompareSymbols_SharedBuffer(benchmark::State& state) {
  Symbol a(long_name(state.range(0), U'a'));
  Symbol b = a;
  for (auto _ : state) benchmark::DoNotOptimize(comparator_symbol(a, b));
}
BENCHMARK(BM_CompareSymbols_SharedBuffer)->Arg(1000)->Arg(400000);

void BM_CopySymbol(benchmark::State& state) {
  Symbol a(long_name(100000, U'a'));
  for (auto _ : state) {
    Symbol b = a;
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_CopySymbol);

using Rule = Ta_rule<Nat, Symbol>;

// n rules over 26 symbols, up to 3 argument states among 1000, a quarter of them repeated.
std::vector<Rule> random_rules(std::size_t n) {
  std::mt19937_64 rng(11);
  std::vector<Symbol> syms;
  for (char c = 'a'; c <= 'z'; ++c) syms.push_back(Symbol::from_utf8(std::string(1, c)));
  std::vector<Rule> out;
  out.reserve(n);
  while (out.size() < n) {
    if (!out.empty() && rng() % 4 == 0) {
      out.push_back(out[rng() % out.size()]);
      continue;
    }
    std::vector<Nat> qs;
    for (std::size_t k = rng() % 4; k > 0; --k) qs.emplace_back(rng() % 1000);
    out.push_back(TA_rule(syms[rng() % syms.size()], std::move(qs), Nat(rng() % 1000)));
  }
  return out;
}

void BM_BuildRuleSet(benchmark::State& state) {
  auto rules = random_rules(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(fset_of_list(rules));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildRuleSet)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

// Baseline: inserting the rules one at a time into a std::set under the same order.
void BM_BuildRuleSet_StdSetBaseline(benchmark::State& state) {
  auto rules = random_rules(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::set<Rule, LessBy<Rule>> s(rules.begin(), rules.end());
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_BuildRuleSet_StdSetBaseline)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

// Sets of wrapped sets of states (the lexicographic order), inserted one at a time.
void BM_InsertWrappedSets(benchmark::State& state) {
  std::mt19937_64 rng(5);
  using S = Sum<Unit, Nat>;
  std::vector<FSet_Lex_Wrapper<S>> sets;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    std::vector<S> v;
    for (std::size_t k = 1 + rng() % 8; k > 0; --k) v.push_back(S(Inr(Nat(rng() % 64))));
    sets.push_back(Wrapp(fset_of_list(std::move(v))));
  }
  for (auto _ : state) {
    FSet<FSet_Lex_Wrapper<S>> ss;
    for (const auto& s : sets) ss = insert(s, std::move(ss));
    benchmark::DoNotOptimize(ss);
  }
}
BENCHMARK(BM_InsertWrappedSets)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorlin::zep
