// The composition built literally, as the dense composition was derived from it: R beside all
// terms and all terms beside S as three-track automata, their trimmed product, the erasure of the
// shared track, trimming and relabelling. Kept as the reference its tests compare against.
#pragma once

#include "checker/automata/erase.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/trim.hpp"
#include "checker/relations/relations.hpp"
#include "checker/relations/tuple.hpp"
#include "tests/checker/automata/lift_maybe_reference.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace quorlin::zep::composition_reference {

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

// A pair automaton read as two-track tuples: (a, b) becomes [a, b].
inline Tuple_reg two_tracks(const Rr2_reg& r) {
  std::vector<Ta_rule<Nat, List_symbol>> out;
  out.reserve(r.ta.rules.size());
  for (const auto& x : r.ta.rules.elements())
    out.push_back(TA_rule(List_symbol{x.sym.first, x.sym.second}, x.args, x.target));
  return make_reg(r.fin, TA(FSet<Ta_rule<Nat, List_symbol>>::from_list(std::move(out)), r.ta.eps));
}

// The three-track automaton of two automata read side by side: x's tracks (n of them) first,
// then y's (m), trimmed.
inline Reg<Opt_pair_state<Nat>, List_symbol> side_by_side(const Tuple_reg& x, const Tuple_reg& y,
                                                          std::size_t n, std::size_t m) {
  using Q = Opt_pair_state<Nat>;
  const auto lifted = lift_ta_maybe(x, y);
  std::vector<Ta_rule<Q, List_symbol>> out;
  out.reserve(lifted.ta.rules.size());
  for (const auto& r : lifted.ta.rules.elements())
    out.push_back(
        TA_rule(pad_symbol_lists(Nat(n), Nat(m), r.sym.first, r.sym.second), r.args, r.target));
  return trim_reg(make_reg(
      lifted.fin, TA(FSet<Ta_rule<Q, List_symbol>>::from_list(std::move(out)), lifted.ta.eps)));
}

// rr2_composition(F, R, S) built literally; the dense composition must give this automaton,
// numbering included.
inline Rr2_reg rr2_composition_by_tracks(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s) {
  const Tuple_reg any = all_tuples_reg(sig, Nat(1));
  const auto r3 = side_by_side(two_tracks(r), any, 2, 1);
  const auto s3 = side_by_side(any, two_tracks(s), 1, 2);
  // The product is built only where both run; it comes trimmed and numbered in the order of
  // its pair states, which the later steps keep.
  const Tuple_reg p = product_reg_step(r3, s3);
  std::vector<Ta_rule<Nat, List_symbol>> shared_first;
  shared_first.reserve(p.ta.rules.size());
  for (const auto& x : p.ta.rules.elements())
    shared_first.push_back(TA_rule(List_symbol{x.sym[1], x.sym[0], x.sym[2]}, x.args, x.target));
  return relabel_ta(trim_reg(erase_first_track(make_reg(
      p.fin, TA(FSet<Ta_rule<Nat, List_symbol>>::from_list(std::move(shared_first)), p.ta.eps)))));
}

} // namespace quorlin::zep::composition_reference
