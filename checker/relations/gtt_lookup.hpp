// Resolution of directed rewrite-system references against the given rewrite systems.
#pragma once

#include "base/fset.hpp"
#include "checker/values/small.hpp"
#include "checker/values/terms.hpp"

#include <optional>
#include <vector>

namespace quorlin::zep {

// gtt_index_lookup(Rs, refs): absent when some reference names no rewrite system of Rs (its
// number is not below the number of systems); otherwise the union, over all references, of the
// rules of system k for `Fwd` k and of those rules with their sides exchanged for `Bwd` k. An
// empty reference list gives the empty rule set.
std::optional<FSet<Trs_rule>> gtt_index_lookup(const std::vector<FSet<Trs_rule>>& rule_sets,
                                               const std::vector<Ftrs>& refs);

} // namespace quorlin::zep
