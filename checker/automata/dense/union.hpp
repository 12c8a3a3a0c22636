// The union of dense automata.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace quorlin::zep::dense {

// The union of automata over the same tracks: their disjoint sum, states in list order.
Dense_ta union_of(const std::vector<const Dense_ta*>& as,
                  const std::shared_ptr<Symbol_table>& table, std::uint32_t tracks);
} // namespace quorlin::zep::dense
