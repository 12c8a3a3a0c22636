// The partition refinement behind backward_bisimulation, with the width of its class hashes open
// to tests.
//
// Each item (rule or epsilon pair) has a class: its symbol key, arity and argument blocks. The
// signature of a state is the set of classes of the items into it, kept as a sum of class hashes
// over the distinct classes, with a count per (state, class hash) so that the sum follows every
// change of an argument block in constant time. Blocks split by that sum; the largest part keeps
// the block's number and only the users of moved states are looked at again, so each state moves
// O(log states) times and the work is near items x arity x log states.
//
// Equal signatures always have equal sums, so every split is sound and the refinement ends at a
// partition at least as coarse as the coarsest bisimulation. A final exact check (every member of
// a block has the same set of classes) proves it stable, hence equal to it; when two signatures'
// sums meet by chance the check fails and plain signature rounds finish the work exactly.
#pragma once

#include "checker/automata/dense/reduce.hpp"

#include <cstdint>

namespace quorlin::zep::dense {

// backward_bisimulation with every class hash masked by `hash_mask` (all ones there). Narrow
// masks make distinct signatures collide, which drives the exact rounds that follow the hashed
// refinement; the result is the same for every mask.
Bisimulation backward_bisimulation_masked(const Dense_ta& a, std::uint64_t hash_mask);

} // namespace quorlin::zep::dense
