// The conversions of one- and two-track automata between values and the dense form that tests
// use and the checker does not: each goes through the tuple conversions (`of_tuple_reg`,
// `tuple_reg_of`) with the symbols rewritten, so the numbering is theirs.
#pragma once

#include "checker/automata/dense/convert.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace quorlin::zep::dense {

// `a` with every rule's symbol replaced by `map(symbol)`.
template <class G, class F, class Map>
Reg<Nat, G> with_symbols(const Reg<Nat, F>& a, const Map& map) {
  std::vector<Ta_rule<Nat, G>> rules;
  rules.reserve(a.ta.rules.size());
  for (const Ta_rule<Nat, F>& r : a.ta.rules)
    rules.push_back(TA_rule(map(r.sym), r.args, r.target));
  return make_reg(a.fin, TA(FSet<Ta_rule<Nat, G>>::from_list(std::move(rules)), a.ta.eps));
}

// One track.
inline Dense_ta of_term_reg(const Reg<Nat, Symbol>& a, const std::shared_ptr<Symbol_table>& table,
                            Epsilons eps = Epsilons::fold) {
  return of_tuple_reg(
      with_symbols<List_symbol>(a, [](const Symbol& f) { return List_symbol{Opt_symbol(f)}; }), 1,
      table, eps);
}

// One track, every entry present.
inline Reg<Nat, Symbol> term_reg_of(const Dense_ta& a) {
  return with_symbols<Symbol>(tuple_reg_of(a), [](const List_symbol& s) { return *s[0]; });
}

// Two tracks, read back in the order `of_pair_reg` wrote them.
inline Reg<Nat, Pair_symbol> pair_reg_of(const Dense_ta& a, bool swapped) {
  return with_symbols<Pair_symbol>(tuple_reg_of(a), [swapped](const List_symbol& s) {
    return swapped ? Pair_symbol(s[1], s[0]) : Pair_symbol(s[0], s[1]);
  });
}

} // namespace quorlin::zep::dense
