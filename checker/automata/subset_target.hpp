// The target of a rule of the subset construction: for a symbol f and a list of state sets
// [P1, ..., Pn], every state that a rule f(q1, ..., qn) -> q with each qi in Pi reaches, closed
// under epsilon pairs.
//
// The subset construction asks for many targets over one rule set and one epsilon relation;
// `State_pair_filter` indexes the relation once and finds the rules of a symbol by binary search,
// while `state_pair_filter` is the one-off form.
#pragma once

#include "checker/automata/eps_closure.hpp"
#include "checker/automata/ta.hpp"
#include "checker/values/lex_set.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace subset_detail {

template <class Q, class C>
bool holds(const FSet<Q, C>& s, const Q& q) {
  return s.contains(q);
}
template <class Q, class C>
bool holds(const FSet_Lex_Wrapper<Q, C>& s, const Q& q) {
  return s.set.contains(q);
}

// The targets q of the rules f(q1, ..., qn) -> q with qi in the i-th set, before closure.
template <class Q, class F, class Set>
std::vector<Q> matching_targets(const FSet<Ta_rule<Q, F>>& rules, const F& f,
                                const std::vector<Set>& sets) {
  const auto& rs = rules.elements();
  const Compare<F> cmp{};
  // Rules are ordered by symbol first: those of f form one run.
  auto it = std::partition_point(
      rs.begin(), rs.end(), [&](const Ta_rule<Q, F>& r) { return cmp(r.sym, f) == Ordera::Lt; });
  std::vector<Q> targets;
  for (; it != rs.end() && cmp(it->sym, f) == Ordera::Eqa; ++it) {
    const auto& r = *it;
    if (r.args.size() != sets.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < sets.size() && match; ++i)
      match = holds(sets[i], r.args[i]);
    if (match) targets.push_back(r.target);
  }
  return targets;
}

} // namespace subset_detail

template <class Q, class F>
class State_pair_filter {
public:
  State_pair_filter(FSet<Ta_rule<Q, F>> rules, const FSet<std::pair<Q, Q>>& eps)
      : rules_(std::move(rules)), close_(eps) {}

  // The target for symbol f on the argument sets `sets` (plain or wrapped finite sets).
  template <class Set>
  FSet<Q> operator()(const F& f, const std::vector<Set>& sets) const {
    return close_(FSet<Q>::from_list(subset_detail::matching_targets(rules_, f, sets)));
  }

private:
  FSet<Ta_rule<Q, F>> rules_;
  Eps_closure<Q> close_;
};

// state_pair_filter(rules, E, f, ps): the targets of the rules with symbol f and as many
// arguments as ps whose i-th argument state lies in the i-th set of ps, with every state reached
// from them through one or more epsilon pairs of E.
template <class Q, class F, class Set>
FSet<Q> state_pair_filter(const FSet<Ta_rule<Q, F>>& rules, const FSet<std::pair<Q, Q>>& eps,
                          const F& f, const std::vector<Set>& sets) {
  return eps_closure_states(eps,
                            FSet<Q>::from_list(subset_detail::matching_targets(rules, f, sets)));
}

} // namespace quorlin::zep
