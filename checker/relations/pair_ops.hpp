// Pair automata built from automata that already exist: the diagonal and the product of term-set
// automata, and the inverse, union and intersection of pair automata.
//
// The diagonal and the inverse keep their operand's states (only symbols change); the union is
// renumbered but not trimmed; the product and the intersection are trimmed and renumbered.
#pragma once

#include "checker/relations/relations.hpp"

namespace quorlin::zep {

// The automaton with every rule's symbol mapped through g into F; states, final states and
// epsilon pairs kept.
template <class F, class G, class Q, class E>
Reg<Q, F> map_symbols(const Reg<Q, E>& a, const G& g) {
  std::vector<Ta_rule<Q, F>> rules;
  rules.reserve(a.ta.rules.size());
  for (const auto& r : a.ta.rules.elements())
    rules.push_back(TA_rule(g(r.sym), r.args, r.target));
  return make_reg(a.fin, TA(FSet<Ta_rule<Q, F>>::from_list(std::move(rules)), a.ta.eps));
}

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
