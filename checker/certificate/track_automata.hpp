// Track automata on value automata, as the plain replay builds them: the symbol lifts of IRR1
// and IRR2, the diagonal, the removal of the first track and the complement.
//
// Track automata have natural-number states and list symbols with one optional symbol per
// track.
#pragma once

#include "base/nat.hpp"
#include "checker/relations/relations.hpp"

namespace quorlin::zep {

// f -> [some f]; (a, b) -> [a, b]; (a, b) -> [b, a]. States, epsilon pairs, finals unchanged.
Tuple_reg lift_rr1_reg(const Rr1_reg& a);
Tuple_reg lift_rr2_reg(const Rr2_reg& a);
Tuple_reg lift_rr2_reg_swapped(const Rr2_reg& a);
// The one-track automaton of the terms t with (t, t) accepted by A; D is the identity automaton.
Tuple_reg track_diagonal_reg(const Rr2_reg& a, const Rr2_reg& d);
// The automaton of the tuples of the tracks after the first that extend to a tuple of A
// (at least two tracks); trims before it erases the track.
Tuple_reg drop_first_track(const Tuple_reg& a);
// The tuples of n tracks over the signature that A rejects.
Tuple_reg negated_reg(const Signature& sig, const Nat& n, const Tuple_reg& a);

// The automaton of the empty tuple alone (final state 0, the rule [] -> 0).
Tuple_reg zero_track_reg();
// No final states, no rules, no epsilon pairs.
Tuple_reg empty_tuple_reg();

} // namespace quorlin::zep
