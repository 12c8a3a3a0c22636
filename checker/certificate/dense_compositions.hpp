// Compositions of relations in the dense replay that are not compositions of transducers: the
// composition is formed on the operands' dense automata, and when only whether it minus another
// relation is empty is asked, it is explored only until a pair of that difference turns up.
#pragma once

#include "checker/certificate/dense_replay.hpp"

#include <memory>
#include <optional>

namespace quorlin::zep {

// The lazy pair of a composition (R ; S): its dense automaton composed straight from the dense
// automata of R and S (reduced first), its difference with another relation searched beside the
// composition (within a budget), a dense form keeping epsilon pairs when R or S is a transducer
// relation that has one, its value automaton (`rr2_composition`) built only when a step reads it.
// Kept once per distinct expression. Absent when `r` is no composition; null inside for an invalid
// reference.
std::optional<std::shared_ptr<Lazy_pair>> dense_composed_pair(Check_env& env, const Rr2_rel& r);

} // namespace quorlin::zep
