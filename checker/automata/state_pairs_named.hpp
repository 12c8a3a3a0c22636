// Named operations the checker does not call, kept for tests and callers that want them by name.
#pragma once

#include "checker/automata/state_pairs.hpp"

#include <utility>
#include <vector>

namespace quorlin::zep {

// delta_start_pairs(R1, R2) = constant_rule_pairs(R1, R2).
template <class Q1, class Q2, class F>
std::vector<std::pair<Q1, Q2>> delta_start_pairs(const FSet<Ta_rule<Q1, F>>& rules_a,
                                                 const FSet<Ta_rule<Q2, F>>& rules_b) {
  return constant_rule_pairs(rules_a, rules_b);
}

} // namespace quorlin::zep
