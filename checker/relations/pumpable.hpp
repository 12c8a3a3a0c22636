// The strongly connected components of a graph, and the states of a step graph that some cycle
// pumps: what the infinite-reduct constructions (term_sets.cpp, term_sets_dense.cpp) ask of their
// pair automata.
#pragma once

#include "checker/automata/dense/lists.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorlin::zep {

// The strongly connected components of the graph `adj` over n nodes (Tarjan's algorithm with an
// explicit stack), numbered so that every edge between two components goes to a smaller number:
// sinks first. `count` is set to their number.
std::vector<std::uint32_t> strong_components(std::size_t n, const dense::Lists& adj,
                                             std::uint32_t& count);

// The states reached in zero or more steps of `succ` from a state on a cycle (a strongly
// connected component of two states or more, or a state with an edge to itself). Iterative.
std::vector<std::uint8_t> pumpable_of(const std::vector<std::vector<std::uint32_t>>& succ);

} // namespace quorlin::zep
