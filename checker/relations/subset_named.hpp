// Named operations the checker does not call, kept for tests and callers that want them by name.
#pragma once

#include "checker/relations/subset.hpp"

#include <utility>
#include <vector>

namespace quorlin::zep {

// universal_rules(S): f((), ..., ()) -> () for every (f, n) of S; with the final state () they
// accept every term built from S (a rule signature: `rule_signature`, rule_builders.hpp).
template <class F>
FSet<Ta_rule<Unit, F>> universal_rules(const FSet<std::pair<F, Nat>>& sig) {
  std::vector<Ta_rule<Unit, F>> out;
  out.reserve(sig.size());
  for (const auto& [f, n] : sig.elements())
    out.push_back(TA_rule(f, std::vector<Unit>(n.to_size()), Unit{}));
  // Ordered by symbol, then by the all-unit argument list, that is by arity: already sorted.
  return FSet<Ta_rule<Unit, F>>::from_sorted_unique(std::move(out));
}

// subset_reachable_sets(rules, E): the nonempty state sets that some ground term reaches.
template <class Q, class F>
FSet<Subset_state<Q>> subset_reachable_sets(const FSet<Ta_rule<Q, F>>& rules,
                                            const FSet<std::pair<Q, Q>>& eps) {
  return subset_automaton(rules, eps).first;
}

// subset_rules(rules, E, D): for every (symbol, arity) of the rules and every tuple over D, the
// rule to the tuple's target when it is nonempty. With D the reachable sets these are the rules
// of `subset_automaton`.
template <class Q, class F>
FSet<Ta_rule<Subset_state<Q>, F>> subset_rules(const FSet<Ta_rule<Q, F>>& rules,
                                               const FSet<std::pair<Q, Q>>& eps,
                                               const FSet<Subset_state<Q>>& d) {
  using S = Subset_state<Q>;
  const State_pair_filter<Q, F> delta(rules, eps);
  std::vector<Ta_rule<S, F>> out;
  const FSet<std::pair<F, Nat>> sig = rule_signature(rules);
  for (const auto& [f, n] : sig.elements()) {
    const FSet<std::vector<S>> tuples = lists_of_length(d, n);
    for (const std::vector<S>& tuple : tuples.elements()) {
      FSet<Q> t = delta(f, tuple);
      if (!t.empty()) out.push_back(TA_rule(f, tuple, S{std::move(t)}));
    }
  }
  return FSet<Ta_rule<S, F>>::from_list(std::move(out));
}

} // namespace quorlin::zep
