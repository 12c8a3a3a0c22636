// Conversions between value automata over natural-number states and dense automata.
//
// Into the dense form, states are renumbered densely in ascending order and symbols interned in
// the given table. Epsilon pairs are either folded into the rules (a rule whose target reaches q
// by epsilon pairs also targets q), for the constructions that take none, or kept as they are.
// Out of the dense form, state i becomes the natural number i.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/ta.hpp"

#include <cstdint>
#include <memory>

namespace quorlin::zep::dense {

enum class Epsilons { fold, keep };

// One track.
Dense_ta of_term_reg(const Reg<Nat, Symbol>& a, const std::shared_ptr<Symbol_table>& table,
                     Epsilons eps = Epsilons::fold);
// Two tracks: (s, t) -> [s, t], or [t, s] when swapped.
Dense_ta of_pair_reg(const Reg<Nat, Pair_symbol>& a, bool swapped,
                     const std::shared_ptr<Symbol_table>& table, Epsilons eps = Epsilons::fold);
// `tracks` tracks; a list symbol's entries past `tracks` are dropped, missing ones are absent.
Dense_ta of_tuple_reg(const Reg<Nat, List_symbol>& a, std::uint32_t tracks,
                      const std::shared_ptr<Symbol_table>& table, Epsilons eps = Epsilons::fold);

// Back to values (any number of tracks; absent entries become empty optionals).
Reg<Nat, List_symbol> tuple_reg_of(const Dense_ta& a);
// One track, every entry present.
Reg<Nat, Symbol> term_reg_of(const Dense_ta& a);
// Two tracks, read back in the order `of_pair_reg` wrote them.
Reg<Nat, Pair_symbol> pair_reg_of(const Dense_ta& a, bool swapped);

} // namespace quorlin::zep::dense
