// The states of a step graph that some cycle pumps: what the infinite-reduct constructions
// (term_sets.cpp, term_sets_dense.cpp) ask of their pair automata.
#pragma once

#include <cstdint>
#include <vector>

namespace quorlin::zep {

// The states reached in zero or more steps of `succ` from a state on a cycle (a strongly
// connected component of two states or more, or a state with an edge to itself). Iterative.
std::vector<std::uint8_t> pumpable_of(const std::vector<std::vector<std::uint32_t>>& succ);

} // namespace quorlin::zep
