// The set of all bot terms but Bot, and the argument-to-target edges of automaton rules: named
// operations the checker does not call, kept for tests and callers that want them by name.
#pragma once

#include "checker/automata/ta.hpp"
#include "checker/values/terms.hpp"

#include <utility>
#include <vector>

namespace quorlin::zep {

// bot_state_set: every Bot_term other than Bot, held as the complement of {Bot}; intersecting a
// finite set of bot terms with it removes Bot. Built once and shared.
const FSet<Bot_term<>>& bot_state_set();

// An edge of an automaton's state graph: from an argument state of a rule to its target.
using State_edge = std::pair<Nat, Nat>;

// rule_state_edges(rules): for every rule f(p1, ..., pn) -> q the list [(p1, q), ..., (pn, q)]
// in argument order (a rule without arguments gives the empty list); equal lists are held once.
template <class F>
FSet<std::vector<State_edge>> rule_state_edges(const FSet<Ta_rule<Nat, F>>& rules) {
  std::vector<std::vector<State_edge>> out;
  out.reserve(rules.size());
  for (const auto& r : rules.elements()) {
    std::vector<State_edge> edges;
    edges.reserve(r.args.size());
    for (const Nat& p : r.args)
      edges.emplace_back(p, r.target);
    out.push_back(std::move(edges));
  }
  return FSet<std::vector<State_edge>>::from_list(std::move(out));
}

} // namespace quorlin::zep
