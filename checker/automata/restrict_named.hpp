// Restriction of an automaton to a set of states, and the one-step image of a state set under a
// relation on states: named operations the checker does not call, kept for tests and callers
// that want them by name.
#pragma once

#include "checker/automata/ta.hpp"

#include <utility>
#include <vector>

namespace quorlin::zep {

// restrict_ta(A, Q): the rules of A whose argument states and target all lie in Q, and the
// epsilon pairs of A with both states in Q. Q is only asked for membership, so it may be a set
// given by a predicate or a complement. The result's states are a subset of Q.
template <class Q, class F>
Ta<Q, F> restrict_ta(const Ta<Q, F>& a, const FSet<Q>& keep) {
  auto rule_in = [&keep](const Ta_rule<Q, F>& r) {
    for (const Q& q : r.args)
      if (!keep.contains(q)) return false;
    return keep.contains(r.target);
  };
  auto pair_in = [&keep](const std::pair<Q, Q>& e) {
    return keep.contains(e.first) && keep.contains(e.second);
  };
  return Ta<Q, F>{filter(rule_in, a.rules), filter(pair_in, a.eps)};
}

// rel_image(R, A): every q with (p, q) in R and p a member of A. One step of R, not a closure;
// A is never enumerated. A relation given by a predicate or a complement cannot be listed:
// fatal error "image Collect_set".
template <class P, class Q, class C>
FSet<Q> rel_image(const FSet<std::pair<P, Q>>& r, const FSet<P, C>& a) {
  if (!r.is_finite()) fatal("image Collect_set");
  std::vector<Q> out;
  for (const auto& [p, q] : r.elements())
    if (a.contains(p)) out.push_back(q);
  return FSet<Q>::from_list(std::move(out));
}

} // namespace quorlin::zep
