// Whether the join of two dense automata minus a third is empty, found by a bottom-up search that
// makes the join's pair states only as the difference reaches them and stops at the first tuple
// of the difference: neither the join nor the difference is built.
#pragma once

#include "base/nat.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/witness_tuple.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorlin::zep::dense {

// Whether no tuple over the ascending union of `ta` and `tb` has its restrictions to `ta` and
// `tb` accepted by A and B and its restriction to `tn` (inside that union) rejected by N. All
// three track lists ascending and non-empty; no epsilon pairs. Absent when the search would do
// more than `work` steps: the planned join and difference then answer. Where it answers
// "nonempty" and `witness` is given, the tuple it found is written there, over the ascending
// union of `ta` and `tb`.
std::optional<bool> join_difference_empty_within(const Dense_ta& a, const std::vector<Nat>& ta,
                                                 const Dense_ta& b, const std::vector<Nat>& tb,
                                                 const Dense_ta& n, const std::vector<Nat>& tn,
                                                 std::uint64_t work,
                                                 Witness_tuple* witness = nullptr);

} // namespace quorlin::zep::dense
