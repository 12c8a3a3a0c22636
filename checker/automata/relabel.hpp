// Relabelling of states to the natural numbers 0, 1, ..., n - 1.
//
// A state's number is its position in the ascending list of the automaton's states, so the
// numbering depends only on the set of states and follows their order. Because the numbering is
// strictly increasing, it keeps the order of rules and epsilon pairs: the relabelled sets come out
// sorted and duplicate-free and are built without sorting.
#pragma once

#include "base/fatal.hpp"
#include "base/nat.hpp"
#include "checker/automata/ta.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace quorlin::zep {

// state_index(L, q): the position of q in the ascending, duplicate-free list L, counted from 0,
// found by binary search. A state outside L ends the run with "function the" (the callers only
// look up states of L).
template <class Q>
Nat state_index(const std::vector<Q>& sorted_states, const Q& q) {
  const std::size_t i = FSet<Q>::lower_bound(sorted_states, q);
  if (i == sorted_states.size() || Compare<Q>{}(sorted_states[i], q) != Ordera::Eqa)
    fatal("function the");
  return Nat(i);
}

namespace relabel_detail {

// The rules and epsilon pairs of `a` with every state replaced by its number, read from the
// numbering's occurrences starting at `next` (advanced past those of `a`).
template <class Q, class F>
Ta<Nat, F> renumber(const State_numbering<Q>& numbering, std::size_t& next, const Ta<Q, F>& a) {
  std::vector<Ta_rule<Nat, F>> rules;
  rules.reserve(a.rules.size());
  for (const auto& r : a.rules.elements()) {
    std::vector<Nat> args;
    args.reserve(r.args.size());
    for (const Q& q : r.args)
      args.emplace_back(numbering.number(q, next++));
    Nat target(numbering.number(r.target, next++));
    rules.push_back(TA_rule(r.sym, std::move(args), std::move(target)));
  }
  std::vector<std::pair<Nat, Nat>> eps;
  eps.reserve(a.eps.size());
  for (const auto& [p, q] : a.eps.elements()) {
    Nat from(numbering.number(p, next++));
    eps.emplace_back(std::move(from), Nat(numbering.number(q, next++)));
  }
  return TA(FSet<Ta_rule<Nat, F>>::from_sorted_unique(std::move(rules)),
            FSet<std::pair<Nat, Nat>>::from_sorted_unique(std::move(eps)));
}

} // namespace relabel_detail

// relabel_ta(R): R with every state replaced by its position in the ascending list of the states
// of R's automaton. Final states that the automaton does not mention are dropped.
template <class Q, class F>
Reg<Nat, F> relabel_ta(const Reg<Q, F>& reg) {
  const State_numbering<Q> numbering(reg.ta, State_numbering<Q>::Occurrences::kept);
  std::vector<Nat> fin;
  for (const Q& q : reg.fin.elements()) {
    const std::size_t i = numbering.find(q);
    if (i != numbering.size()) fin.emplace_back(i);
  }
  std::size_t next = 0;
  return make_reg(FSet<Nat>::from_sorted_unique(std::move(fin)),
                  relabel_detail::renumber(numbering, next, reg.ta));
}

// map_gtt_states((A1, A2)): the two automata of a ground tree transducer relabelled with one
// numbering of the states of both, so that a state they share gets one number.
template <class Q, class F>
std::pair<Ta<Nat, F>, Ta<Nat, F>> map_gtt_states(const Ta<Q, F>& a1, const Ta<Q, F>& a2) {
  const State_numbering<Q> numbering({&a1, &a2}, State_numbering<Q>::Occurrences::kept);
  std::size_t next = 0;
  Ta<Nat, F> b1 = relabel_detail::renumber(numbering, next, a1);
  Ta<Nat, F> b2 = relabel_detail::renumber(numbering, next, a2);
  return {std::move(b1), std::move(b2)};
}
template <class Q, class F>
std::pair<Ta<Nat, F>, Ta<Nat, F>> map_gtt_states(const std::pair<Ta<Q, F>, Ta<Q, F>>& gtt) {
  return map_gtt_states(gtt.first, gtt.second);
}

} // namespace quorlin::zep
