// The join of two dense automata over track lists.
#pragma once

#include "base/nat.hpp"
#include "checker/automata/dense/dense_ta.hpp"

#include <vector>

namespace quorlin::zep::dense {

// The automaton of the tuples over the ascending union of `ta` and `tb` whose restrictions to
// `ta` and `tb` A and B accept (both lists ascending; no epsilon pairs). A zero-track operand is
// a truth value. Trimmed, densely numbered.
Dense_ta join(const Dense_ta& a, const std::vector<Nat>& ta, const Dense_ta& b,
              const std::vector<Nat>& tb);

} // namespace quorlin::zep::dense
