// The difference of two dense automata over track lists.
#pragma once

#include "base/nat.hpp"
#include "checker/automata/dense/dense_ta.hpp"

#include <vector>

namespace quorlin::zep::dense {

// The tuples over `tp` that P accepts and whose restriction to `tn` (a subset of `tp`) N rejects;
// determinises N only on the state sets P's rules ask for (no epsilon pairs). Trimmed.
Dense_ta difference(const Dense_ta& p, const std::vector<Nat>& tp, const Dense_ta& n,
                    const std::vector<Nat>& tn);
// Whether that difference is empty, decided without building it.
bool difference_empty(const Dense_ta& p, const std::vector<Nat>& tp, const Dense_ta& n,
                      const std::vector<Nat>& tn);

} // namespace quorlin::zep::dense
