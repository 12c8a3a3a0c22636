// Language-preserving reduction of dense automata: the quotient by the coarsest backward
// (bottom-up) bisimulation.
//
// Two states are backward bisimilar when, for every rule (or epsilon pair) into one, the other
// has a rule with the same symbol entries whose argument states are pairwise bisimilar (an
// epsilon pair (p, q) counts as a unary rule into q over a symbol of its own). Bisimilar states
// are reached by the same tuples, so merging them keeps the language of every state and of the
// automaton; a merged state is final when one of its members was. Closures and products copy
// states that accept the same language, and conjunctions multiply the copies: the quotient
// removes them before that happens.
//
// The refinement starts from one block and splits blocks by the signatures of their states (the
// set of rules into a state, arguments read as blocks). When a block splits, the largest part
// keeps its number, so only the states with a rule over a member of a smaller part can change
// signature: those alone are looked at again. Each state moves to a smaller part O(log states)
// times, and a signature is kept up to date per changed rule (refine.hpp), which keeps the work
// near rules x log states.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace quorlin::zep::dense {

// The blocks of the coarsest backward bisimulation: block[q] for every state q, numbered
// 0 .. count-1 in the order of their least states.
struct Bisimulation {
  std::vector<State> block;
  State count = 0;
};
Bisimulation backward_bisimulation(const Dense_ta& a);

// The coarsest backward bisimulation when it has at most `most` blocks, else nothing: the
// refinement stops as soon as it splits past `most`, since blocks never merge again.
std::optional<Bisimulation> backward_bisimulation_within(const Dense_ta& a, State most);

// `a` itself when its quotient would keep more than `most_states` states (found out early,
// nothing copied), else its quotient.
Dense_ta reduced(Dense_ta a, State most_states);
// `a` itself when no two of its states are bisimilar, else its quotient.
Dense_ta reduced(Dense_ta a);

// The quotient of `a` by a partition of its states (any whose blocks hold bisimilar states).
Dense_ta quotient(const Dense_ta& a, const Bisimulation& b);

} // namespace quorlin::zep::dense
