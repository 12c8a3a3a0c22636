// The one trimming fixpoint every dense construction builds on: the states reached bottom-up,
// then those of them a reached start state is reached from top-down. It runs in time linear in
// the automaton on explicit worklists and honours epsilon pairs.
//
// A state is kept when it is reached bottom-up and a reached start state (by default a final
// state) is reached from it through rules whose arguments are all reached (and epsilon pairs from
// reached states). A rule is kept when its arguments are reached and its target is kept (its
// arguments are then kept too); an epsilon pair when its first state is reached and its second
// is kept.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/lists.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorlin::zep::dense {

struct Product_candidates;

// What the fixpoint marks: one mark per state, per rule and per epsilon pair.
struct Trim_marks {
  std::vector<std::uint8_t> states, rules, eps;
};

struct Trim_options {
  // Which passes run. `reached`: states reached bottom-up, rules whose arguments are all
  // reached, epsilon pairs from reached states. `useful`: every rule taken as firing, the states
  // a start state is reached from (the starts themselves included), the rules and epsilon pairs
  // into them. `both`: the trim described above.
  enum class Passes { both, reached, useful };
  Passes passes = Passes::both;
  // The start states of the top-down pass; null: the automaton's finals.
  const std::vector<State>* starts = nullptr;
  // Each rule also reaches the states its target is copied to (one step of epsilon pairs
  // eliminated without building the copies); a rule is kept when one of its targets is. Null or
  // no lists (`begin` empty): no copies.
  const Lists* copies = nullptr;
  // The first `known_reached` rules are known to have reached arguments (the rules of a trimmed
  // automaton): they skip the bottom-up counting.
  std::size_t known_reached = 0;
};

Trim_marks trim_marks(const Dense_ta& a, const Trim_options& options = {});

// The same fixpoint over the candidates a product search recorded: the pair states it meets,
// each candidate a rule into its target, the seeded pair states reached without a rule, the
// final pairs as starts.
Trim_marks trim_marks(const Product_candidates& found);

} // namespace quorlin::zep::dense
