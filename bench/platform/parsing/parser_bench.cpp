// Combinator overhead: a flat repetition of tokens with alternatives, and nested recursion
// through `fix`. Each runs at n and 4n; the times should grow about fourfold.
#include "platform/parsing/parser.hpp"

#include <benchmark/benchmark.h>

namespace P = quorlin::parsing;
using P::Parser;
using P::Unit;

namespace {

// "ab ac ab ac ...": each word is a failed keyword alternative followed by a matching one.
void BM_KeywordAlternatives(benchmark::State& state) {
  std::size_t n = static_cast<std::size_t>(state.range(0));
  std::u32string text;
  for (std::size_t i = 0; i < n; ++i) text += (i % 2 ? U"ac " : U"ab ");
  auto word = (P::try_(P::skip(P::string("ab"))) | P::skip(P::string("ac"))) << P::spaces();
  auto p = P::many(word) << P::eof();
  P::Input input = P::makeInput("bench", text);
  for (auto _ : state) {
    auto r = P::runParser(p, input);
    if (!r) state.SkipWithError("parse failed");
  }
}
BENCHMARK(BM_KeywordAlternatives)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// "((...))" nested n deep (within the nesting limit), read through `fix`.
void BM_NestedRecursion(benchmark::State& state) {
  std::size_t n = static_cast<std::size_t>(state.range(0));
  std::u32string text = std::u32string(n, U'(') + std::u32string(n, U')');
  Parser<long> parens = P::fix<long>([](Parser<long> self) {
    return P::map(P::between(P::char_(U'('), P::char_(U')'), P::option(0L, self)),
                  [](long d) { return d + 1; });
  });
  auto p = parens << P::eof();
  P::Input input = P::makeInput("bench", text);
  for (auto _ : state) {
    auto r = P::runParser(p, input);
    if (!r) state.SkipWithError("parse failed");
  }
}
BENCHMARK(BM_NestedRecursion)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace
