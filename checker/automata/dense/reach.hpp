// The two marking passes every dense construction builds on: the states reached bottom-up and
// the states a set of start states is reached from top-down. Both run in time linear in the
// automaton on explicit worklists, and both honour epsilon pairs.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"

#include <cstdint>
#include <vector>

namespace quorlin::zep::dense {

// One mark per state: whether some ground term (tuple) reaches it. A rule fires once each of its
// argument positions is reached (a counter per rule); an epsilon pair (p, q) carries p to q.
std::vector<std::uint8_t> reachable_marks(const Dense_ta& a);

// One mark per state: whether a start state is reached from it, following rules from their
// target to every argument and epsilon pairs from second to first state. Only the rules and
// epsilon pairs whose mark is set take part (all of them when the marks are null). Starts are
// marked whatever the rules say.
std::vector<std::uint8_t> co_reachable_marks(const Dense_ta& a, const std::vector<State>& starts,
                                             const std::vector<std::uint8_t>* rule_kept = nullptr,
                                             const std::vector<std::uint8_t>* eps_kept = nullptr);

} // namespace quorlin::zep::dense
