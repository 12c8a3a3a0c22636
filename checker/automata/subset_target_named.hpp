// Named operations the checker does not call, kept for tests and callers that want them by name.
#pragma once

#include "checker/automata/subset_target.hpp"

#include <utility>
#include <vector>

namespace quorlin::zep {

// closed_rule_targets(rules, E, f, ps) = state_pair_filter(rules, E, f, ps).
template <class Q, class F, class Set>
FSet<Q> closed_rule_targets(const FSet<Ta_rule<Q, F>>& rules, const FSet<std::pair<Q, Q>>& eps,
                            const F& f, const std::vector<Set>& sets) {
  return state_pair_filter(rules, eps, f, sets);
}

} // namespace quorlin::zep
