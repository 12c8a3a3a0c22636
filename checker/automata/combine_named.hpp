// Named operations the checker does not call, kept for tests and callers that want them by name.
#pragma once

#include "checker/automata/combine.hpp"

#include <utility>

namespace quorlin::zep {

// constant_rule_match((r1, r2)): equal symbols and both rules without argument states.
template <class Q1, class Q2, class F>
bool constant_rule_match(const std::pair<Ta_rule<Q1, F>, Ta_rule<Q2, F>>& rs) {
  return rs.first.sym == rs.second.sym && rs.first.args.empty() && rs.second.args.empty();
}
// rule_pair_targets((r1, r2)) = (target of r1, target of r2).
template <class Q1, class Q2, class F>
std::pair<Q1, Q2> rule_pair_targets(const std::pair<Ta_rule<Q1, F>, Ta_rule<Q2, F>>& rs) {
  return {rs.first.target, rs.second.target};
}

} // namespace quorlin::zep
