// Pair automata built from automata that already exist: the diagonal and the product of term-set
// automata, and the inverse, union and intersection of pair automata.
//
// The diagonal and the inverse keep their operand's states (only symbols change); the union is
// renumbered but not trimmed; the product and the intersection are trimmed and renumbered.
#pragma once

#include "checker/relations/relations.hpp"

namespace quorlin::zep {

// {(t, t) : t in L(P)}.
Rr2_reg diagonal_reg(const Rr1_reg& p);
// {(t1, t2) : t1 in L(P1), t2 in L(P2)}.
Rr2_reg product_pair_reg(const Rr1_reg& p1, const Rr1_reg& p2);
// {(t2, t1) : (t1, t2) in L(P)}.
Rr2_reg inverse_reg(const Rr2_reg& p);
// L(P1) united with L(P2): P1's states first.
Rr2_reg union_pair_reg(const Rr2_reg& p1, const Rr2_reg& p2);
// L(P1) intersected with L(P2).
Rr2_reg inter_pair_reg(const Rr2_reg& p1, const Rr2_reg& p2);

} // namespace quorlin::zep
