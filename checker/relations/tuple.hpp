// Tuple automata: regular sets of n-tuples of ground terms, one track per variable, and the
// alignment of the automata of several premises over the union of their variables.
//
// A tuple is read as one tree laid over its terms: at every position the list symbol holds, per
// track, the symbol of that term there, or absent where the term has no node.
#pragma once

#include "checker/relations/relations.hpp"
#include "checker/values/formulas.hpp"

#include <utility>
#include <vector>

namespace quorlin::zep {

// A checked step as a premise: its formula, the ascending list of its free variables and the
// tuple automaton whose track i belongs to the i-th of them. The formula is carried, not read.
using Premise = std::pair<Formula, std::pair<std::vector<Nat>, Tuple_reg>>;

// reg_of_ta_helper(F, n): the final states and the automaton of all n-tuples of ground terms
// over F (n = 0: the single empty tuple).
std::pair<FSet<Nat>, Ta<Nat, List_symbol>> reg_of_ta_helper(const Signature& sig, const Nat& n);
// The same as one regular set.
Tuple_reg all_tuples_reg(const Signature& sig, const Nat& n);

// align_premise(F, vars, premise): the premise's automaton rebuilt over the tracks of `vars`
// (ascending, a superset of the premise's variables); a variable the premise lacks takes any
// ground term over F.
Tuple_reg align_premise(const Signature& sig, const std::vector<Nat>& vars, const Premise& p);

// reg_of_ta_helper2(F, premises): the ascending union of the premises' variables and every
// premise's automaton aligned over it, in premise order.
std::pair<std::vector<Nat>, std::vector<Tuple_reg>>
reg_of_ta_helper2(const Signature& sig, const std::vector<Premise>& premises);

} // namespace quorlin::zep
