// Whether the join of several dense automata (minus several others) is empty, found by searching
// for one accepted tuple over all of them at once, without building any join or difference.
#pragma once

#include "base/nat.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/witness_tuple.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorlin::zep::dense {

// Whether no tuple over the union of the track lists has every restriction to `tracks[i]`
// accepted by `as[i]` (each list ascending and non-empty; no epsilon pairs). Searches bottom-up
// over the tuples of the operands' states, every operand at once, and stops at the first
// accepting one. Absent when the search would do more than `work` steps: the join planned
// operand by operand then answers. Where it answers "nonempty" and `witness` is given, the tuple
// it found is written there, over the ascending union of the track lists.
std::optional<bool> join_empty_within(const std::vector<const Dense_ta*>& as,
                                      const std::vector<const std::vector<Nat>*>& tracks,
                                      std::uint64_t work, Witness_tuple* witness = nullptr);
// The same minus the subtracted automata `ns`: whether no such tuple has every restriction to
// `n_tracks[j]` rejected by `ns[j]` (each list ascending, non-empty and inside the union of
// `tracks`, else absent; at most 64 positive operands). Searches bottom-up over the sets of
// states that a tuple reaches in every operand, positive and subtracted, so a subtracted
// automaton prunes candidates as they are met (witness_minus.cpp).
std::optional<bool> join_minus_empty_within(const std::vector<const Dense_ta*>& as,
                                            const std::vector<const std::vector<Nat>*>& tracks,
                                            const std::vector<const Dense_ta*>& ns,
                                            const std::vector<const std::vector<Nat>*>& n_tracks,
                                            std::uint64_t work, Witness_tuple* witness = nullptr);

} // namespace quorlin::zep::dense
