// Composition of pair automata through automata over triples of terms: R is widened by a third
// track holding any term over the signature, S by a first one; their product shares the middle
// track, which is then erased.
#pragma once

#include "checker/relations/relations.hpp"

#include <cstddef>

namespace quorlin::zep {

// rr2_composition(F, R, S): the pairs (s, u) with (s, t) accepted by R and (t, u) by S for some
// term t; s and u range over the terms of F.
// The product of the two three-track automata is formed on dense numbers, without building
// them, and only over the pairs from which a final pair is reached.
Rr2_reg rr2_composition(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s);

namespace composition_detail {

// How the two searches of the composition share the work: they alternate, `slice` units of
// work each, the bottom-up search first when `bottom_up_first`, until the bottom-up one ends.
// Two lists of rules sharing an argument, both at least `pair_up_from` long, take their partners
// through an index instead of trying every pair (0: always, so tests reach that path on small
// inputs).
struct Schedule {
  std::size_t slice;
  bool bottom_up_first;
  std::size_t pair_up_from = 16;
};
inline constexpr Schedule kDovetailed{1024, true};

// rr2_composition under a given schedule; every schedule gives the same automaton.
Rr2_reg rr2_composition(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s,
                        Schedule schedule);

} // namespace composition_detail

} // namespace quorlin::zep
