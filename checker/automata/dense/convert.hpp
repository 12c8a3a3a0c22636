// Conversions between regular sets over natural-number states and dense automata.
//
// Into the dense form (`keyed_shape`), states, finals included, are renumbered densely in
// ascending order and symbols interned in the given table; epsilon pairs are folded or kept. Out
// of the dense form (`reg_of_dense`, the one way every construction takes), state i becomes the
// natural number i or its entry in a renumbering.
#pragma once

#include "base/pages.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/keyed_shape.hpp"
#include "checker/automata/ta.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quorlin::zep::dense {

// Two tracks: (s, t) -> [s, t], or [t, s] when swapped.
Dense_ta of_pair_reg(const Reg<Nat, Pair_symbol>& a, bool swapped,
                     const std::shared_ptr<Symbol_table>& table, Epsilons eps = Epsilons::fold);
// `tracks` tracks; a list symbol's entries past `tracks` are dropped, missing ones are absent.
Dense_ta of_tuple_reg(const Reg<Nat, List_symbol>& a, std::uint32_t tracks,
                      const std::shared_ptr<Symbol_table>& table, Epsilons eps = Epsilons::fold);

// The symbol of an entry; none for an absent one.
inline Opt_symbol opt_of(const Symbol_table& table, Sym e) {
  return e == kAbsent ? Opt_symbol() : Opt_symbol(table.symbol(e));
}

// How `reg_of_dense` reads an automaton back.
struct Out_options {
  // The rules read, in this order; null: every rule, in rule order.
  const std::vector<std::uint32_t>* rules = nullptr;
  // Old state -> new one; a final state or epsilon pair on a state mapped to kNone is dropped
  // (the rules read use no such state). Null: state i is i.
  const std::vector<State>* number = nullptr;
  // Whether the rules read come out sorted and duplicate-free, taken as they are (debug builds
  // check), or are to be sorted; `eps_sorted` the same for the epsilon pairs.
  bool sorted = false;
  bool eps_sorted = false;
};

// The one conversion out of the dense form: a value automaton over natural-number states whose
// rule read from rule r has the symbol `make(r)`.
template <class F, class Make>
Reg<Nat, F> reg_of_dense(const Dense_ta& a, Make&& make, const Out_options& o = {}) {
  debug_check(a);
  auto nat = [&o](State q) { return Nat(o.number == nullptr ? q : (*o.number)[q]); };
  auto kept = [&o](State q) { return o.number == nullptr || (*o.number)[q] != kNone; };
  const std::size_t n = o.rules == nullptr ? a.rule_count() : o.rules->size();
  std::vector<Ta_rule<Nat, F>> rules;
  rules.reserve(n);
  populate_large(rules.data(), n * sizeof(Ta_rule<Nat, F>));
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t r = o.rules == nullptr ? static_cast<std::uint32_t>(i) : (*o.rules)[i];
    std::vector<Nat> args;
    args.reserve(a.arity(r));
    for (const State q : a.args_of(r))
      args.push_back(nat(q));
    rules.push_back(Ta_rule<Nat, F>{make(r), std::move(args), nat(a.target(r))});
  }
  std::vector<std::pair<Nat, Nat>> eps;
  eps.reserve(a.eps().size());
  for (const auto& [p, q] : a.eps())
    if (kept(p) && kept(q)) eps.emplace_back(nat(p), nat(q));
  std::vector<Nat> fin;
  fin.reserve(a.finals().size());
  for (const State q : a.finals())
    if (kept(q)) fin.push_back(nat(q));
  auto set = []<class T>(std::vector<T> xs, bool sorted) {
    return sorted ? FSet<T>::from_sorted_unique(std::move(xs)) : FSet<T>::from_list(std::move(xs));
  };
  // Finals are few: sorted whatever the builder promised.
  return make_reg(FSet<Nat>::from_list(std::move(fin)),
                  TA(set(std::move(rules), o.sorted), set(std::move(eps), o.eps_sorted)));
}

// Any number of tracks; absent entries become empty optionals.
Reg<Nat, List_symbol> tuple_reg_of(const Dense_ta& a);
// Two tracks, read back in the order `of_pair_reg` wrote them.
Reg<Nat, Pair_symbol> pair_reg_of(const Dense_ta& a, bool swapped);

} // namespace quorlin::zep::dense
