// One-step epsilon elimination: every rule is copied to the states that its target leads to
// through a given relation, and the automaton's own epsilon pairs are dropped.
//
// The relation is followed exactly one step from each rule's target; no transitive closure is
// taken (a chain (p, q), (q, s) leads from p to s only when the relation holds (p, s) itself).
#pragma once

#include "checker/automata/ta.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace quorlin::zep {

// eps_free_ta(E, A): the rules f(qs) -> q' of A's rules f(qs) -> q, for q' = q and for every q'
// with (q, q') in E; no epsilon pairs. The epsilon pairs of A are not read.
template <class Q, class F>
Ta<Q, F> eps_free_ta(const FSet<std::pair<Q, Q>>& rel, const Ta<Q, F>& a) {
  const auto& pairs = rel.elements();
  if (pairs.empty()) return TA(a.rules, FSet<std::pair<Q, Q>>());
  std::vector<Ta_rule<Q, F>> rules;
  rules.reserve(a.rules.size());
  const Compare<Q> cmp{};
  for (const auto& r : a.rules.elements()) {
    rules.push_back(r);
    // The pairs leaving r's target form one run of the sorted relation.
    auto it = std::partition_point(pairs.begin(), pairs.end(), [&](const std::pair<Q, Q>& e) {
      return cmp(e.first, r.target) == Ordera::Lt;
    });
    for (; it != pairs.end() && cmp(it->first, r.target) == Ordera::Eqa; ++it)
      rules.push_back(TA_rule(r.sym, r.args, it->second));
  }
  return TA(FSet<Ta_rule<Q, F>>::from_list(std::move(rules)), FSet<std::pair<Q, Q>>());
}

} // namespace quorlin::zep
