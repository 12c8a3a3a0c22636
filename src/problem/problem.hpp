// One rewrite system as read from a rewrite-system file: its sorts, function symbols,
// variables, signature and rules.
//
// Invariants: a problem is a plain immutable container; it keeps its lists exactly as the
// reader built them (which names each holds, in which order, and whether repetitions are
// removed depends on the form of the file). A one-sorted rewrite system has the single sort "0".
#pragma once

#include "platform/terms/term.hpp"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace quorlin::readers {

// Over sort names S, function symbols F and variables V.
template <class S, class F, class V>
struct BasicProblem {
  // A function symbol, its argument sorts in argument order, its result sort. The symbol's
  // arity is the number of argument sorts.
  using SignatureEntry = std::tuple<F, std::vector<S>, S>;

  std::vector<S> sorts;
  std::vector<F> symbols;
  std::vector<V> vars;
  std::vector<SignatureEntry> signature;
  std::vector<terms::BasicRule<F, V>> rules;
};

// What the reader builds: every name is text.
using Problem = BasicProblem<std::string, std::string, std::string>;

// The same problem with every sort mapped by onSort, every function symbol by onSymbol and
// every variable by onVar, wherever they stand (signature entries and rules included). Lists
// keep their lengths and orders.
template <class S, class F, class V, class MapS, class MapF, class MapV>
auto map(MapS onSort, MapF onSymbol, MapV onVar, const BasicProblem<S, F, V>& p) {
  using S2 = std::invoke_result_t<MapS&, const S&>;
  using F2 = std::invoke_result_t<MapF&, const F&>;
  using V2 = std::invoke_result_t<MapV&, const V&>;
  BasicProblem<S2, F2, V2> out;
  for (const S& s : p.sorts)
    out.sorts.push_back(onSort(s));
  for (const F& f : p.symbols)
    out.symbols.push_back(onSymbol(f));
  for (const V& v : p.vars)
    out.vars.push_back(onVar(v));
  for (const auto& [f, args, result] : p.signature) {
    std::vector<S2> mapped;
    mapped.reserve(args.size());
    for (const S& s : args)
      mapped.push_back(onSort(s));
    out.signature.emplace_back(onSymbol(f), std::move(mapped), onSort(result));
  }
  for (const auto& r : p.rules)
    out.rules.push_back(terms::mapRule(r, onSymbol, onVar));
  return out;
}

} // namespace quorlin::readers
