// The conversions of one-track automata between values and the dense form that tests use and the
// checker does not: each numbers states as the tuple conversions (`of_tuple_reg`, `reg_of_dense`)
// do, the symbols rewritten.
#pragma once

#include "checker/automata/dense/convert.hpp"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quorlin::zep::dense {

// `a` with every rule's symbol replaced by `map(symbol)`.
template <class G, class F, class Map>
Reg<Nat, G> with_symbols(const Reg<Nat, F>& a, const Map& map) {
  std::vector<Ta_rule<Nat, G>> rules;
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
  return reg_of_dense<Symbol>(a, [&a](std::uint32_t r) { return a.table()->symbol(a.sym(r)[0]); });
}

} // namespace quorlin::zep::dense
