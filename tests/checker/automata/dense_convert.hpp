// The conversions of one-track automata between values and the dense form that tests use and the
// checker does not: each goes through the tuple conversions (`of_tuple_reg`, `tuple_reg_of`) with
// the symbols rewritten, so the numbering is theirs.
#pragma once

#include "checker/automata/dense/convert.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace quorlin::zep::dense {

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

} // namespace quorlin::zep::dense
