// Named operations the checker does not call, kept for tests and callers that want them by name.
#pragma once

#include "checker/automata/reach.hpp"

#include <utility>
#include <vector>

namespace quorlin::zep {

// sets_of_state_pairs(xs): the set of the sets {p, q}, one per pair (a pair (p, p) gives {p}).
template <class Q>
FSet<FSet<Q>> sets_of_state_pairs(const std::vector<std::pair<Q, Q>>& xs) {
  std::vector<FSet<Q>> out;
  out.reserve(xs.size());
  for (const auto& [p, q] : xs)
    out.push_back(FSet<Q>::from_list({p, q}));
  return FSet<FSet<Q>>::from_list(std::move(out));
}

} // namespace quorlin::zep
