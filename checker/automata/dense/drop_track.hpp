// Removing the first track of a dense automaton.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace quorlin::zep::dense {

// The tuples of the tracks after the first that extend to a tuple of A (well-formed tuples, no
// epsilon pairs). Trimmed.
Dense_ta drop_first_track(const Dense_ta& a);

} // namespace quorlin::zep::dense
