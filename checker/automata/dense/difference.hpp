// The difference of two dense automata over track lists.
#pragma once

#include "base/nat.hpp"
#include "checker/automata/dense/dense_ta.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorlin::zep::dense {

// The tuples over `tp` that P accepts and whose restriction to `tn` (a subset of `tp`) N rejects;
// determinises N only on the state sets P's rules ask for (no epsilon pairs). Trimmed.
Dense_ta difference(const Dense_ta& p, const std::vector<Nat>& tp, const Dense_ta& n,
                    const std::vector<Nat>& tn);
// Whether that difference is empty, decided without building it.
bool difference_empty(const Dense_ta& p, const std::vector<Nat>& tp, const Dense_ta& n,
                      const std::vector<Nat>& tn);
// Whether P minus N is empty for two automata over the same tracks, either of which may keep
// epsilon pairs; absent once the search's work passes `limit` (`Subset_options::work_limit`).
// Sets are not pruned against smaller ones (`Subset_options::prune`): along N's epsilon chains
// they grow with every state, and few would be set aside.
std::optional<bool> same_tracks_difference_empty_within(const Dense_ta& p, const Dense_ta& n,
                                                        std::uint64_t limit);

} // namespace quorlin::zep::dense
