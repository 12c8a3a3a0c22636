// Conversions between regular sets over natural-number states and dense automata.
//
// Into the dense form (`keyed_shape`), states, finals included, are renumbered densely in
// ascending order and symbols interned in the given table; epsilon pairs are folded or kept. Out
// of the dense form, state i becomes the natural number i.
#pragma once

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

// Back to values (any number of tracks; absent entries become empty optionals).
Reg<Nat, List_symbol> tuple_reg_of(const Dense_ta& a);

// `a` with every rule's symbol replaced by `map(symbol)`.
template <class G, class F, class Map>
Reg<Nat, G> with_symbols(const Reg<Nat, F>& a, const Map& map) {
  std::vector<Ta_rule<Nat, G>> rules;
  rules.reserve(a.ta.rules.size());
  for (const Ta_rule<Nat, F>& r : a.ta.rules)
    rules.push_back(TA_rule(map(r.sym), r.args, r.target));
  return make_reg(a.fin, TA(FSet<Ta_rule<Nat, G>>::from_list(std::move(rules)), a.ta.eps));
}

// Two tracks, read back in the order `of_pair_reg` wrote them.
inline Reg<Nat, Pair_symbol> pair_reg_of(const Dense_ta& a, bool swapped) {
  return with_symbols<Pair_symbol>(tuple_reg_of(a), [swapped](const List_symbol& s) {
    return swapped ? Pair_symbol(s[1], s[0]) : Pair_symbol(s[0], s[1]);
  });
}

} // namespace quorlin::zep::dense
