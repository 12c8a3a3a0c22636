// Language-preserving reduction of dense automata from above: the quotient by the coarsest
// forward (top-down) bisimulation.
//
// A context of a state p is a rule with p at one argument position, read without p: its symbol
// entries, the position and the other argument states as they stand. Two states are forward
// bisimilar when both or neither are final and, for every context, the rules that put one in it
// lead to the same blocks as the rules that put the other in it. Replacing, in an accepting run,
// the state of one argument by a bisimilar one keeps an accepting run (one argument at a time:
// the others stay as they are), so merging bisimilar states keeps the language.
//
// Backward bisimulation merges states reached by the same terms; this one merges states whose
// terms may stand in the same places, such as the constants and constructor terms a normal-form
// automaton keeps apart only because some left side names them. Joins multiply the states and
// rules of their operands, so both reductions pay before one.
#pragma once

#include "checker/automata/dense/reduce.hpp"

#include <cstdint>
#include <optional>

namespace quorlin::zep::dense {

// The coarsest forward bisimulation of an automaton without epsilon pairs, blocks numbered in
// the order of their least states; nothing when the refinement would do more than `work` units
// (one per context entry of a state per round, and n * n for the places of a rule of n
// arguments), or when `a` has epsilon pairs.
std::optional<Bisimulation> forward_bisimulation_within(const Dense_ta& a, std::uint64_t work);

// `a`'s quotient by its coarsest forward bisimulation, or `a` itself when no two states are
// bisimilar or the refinement would pass `work`.
Dense_ta forward_reduced(Dense_ta a, std::uint64_t work);

} // namespace quorlin::zep::dense
