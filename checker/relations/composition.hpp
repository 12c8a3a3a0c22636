// Composition of pair automata through automata over triples of terms: R is widened by a third
// track holding any term over the signature, S by a first one; their product shares the middle
// track, which is then erased.
#pragma once

#include "checker/automata/erase.hpp"
#include "checker/relations/relations.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace quorlin::zep {

// erase_first_track(P): an automaton over three-track symbols [t1, t2, t3] read as pairs (t2, t3):
// the nodes only the first track has are erased (their rules disappear, and an argument position
// that such rules fill may be dropped), every other symbol becomes the pair symbol (t2, t3).
// Final states and epsilon pairs stay. Exact on a trimmed automaton.
template <class Q>
Reg<Q, Pair_symbol> erase_first_track(const Reg<Q, List_symbol>& p) {
  std::vector<Ta_rule<Q, Opt<List_symbol>>> tracks;
  tracks.reserve(p.ta.rules.size());
  for (const auto& r : p.ta.rules.elements()) {
    Opt<List_symbol> rest;
    if (r.sym[1] || r.sym[2]) rest = List_symbol{r.sym[1], r.sym[2]};
    tracks.push_back(TA_rule(std::move(rest), r.args, r.target));
  }
  const Reg<Q, List_symbol> erased = ta_of_rule_list(make_reg(
      p.fin, TA(FSet<Ta_rule<Q, Opt<List_symbol>>>::from_list(std::move(tracks)), p.ta.eps)));
  std::vector<Ta_rule<Q, Pair_symbol>> out;
  out.reserve(erased.ta.rules.size());
  for (const auto& r : erased.ta.rules.elements())
    out.push_back(TA_rule(Pair_symbol(r.sym[0], r.sym[1]), r.args, r.target));
  return make_reg(erased.fin,
                  TA(FSet<Ta_rule<Q, Pair_symbol>>::from_list(std::move(out)), erased.ta.eps));
}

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

// The same automaton built literally: both three-track automata, their trimmed product, the
// erasure. Tests hold rr2_composition to it.
Rr2_reg rr2_composition_by_tracks(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s);

} // namespace quorlin::zep
