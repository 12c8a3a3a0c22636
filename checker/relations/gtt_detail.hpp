// The pieces the files of the ground tree transducers share: state offsets that keep a second
// pair's states after the first's, the dense form of a relation between states, the
// reachability walk over it, and the folding of epsilon pairs into the rules.
#pragma once

#include "checker/automata/dense/lists.hpp"
#include "checker/automata/reach.hpp"
#include "checker/relations/gtt.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace quorlin::zep::gtt_detail {

using Rule = Ta_rule<Nat, Symbol>;
using Auto = Ta<Nat, Symbol>;
using Eps = FSet<Nat_pair>;

// One more than the largest state of the automata (0 when they have none): adding it to the
// states of a second pair keeps them apart from the first and after them, as Inr after Inl.
Nat state_bound(const std::vector<const Auto*>& automata);
// The automaton with `off` added to every state (order and set order kept).
Auto shift_states(const Auto& a, const Nat& off);
// The pairs reversed.
Eps inverse_pairs(const Eps& d);

// The states of a relation numbered densely, with its pairs as edges between the numbers.
struct Dense_relation {
  State_numbering<Nat> num;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
  explicit Dense_relation(const Eps& e);
};

// emit(s, t) for every node t that node s reaches through one or more edges (with `reflexive`,
// zero or more), by s and then t ascending.
template <class Emit>
void each_reached(const dense::Lists& adj, bool reflexive, const Emit& emit) {
  const std::size_t n = adj.begin.empty() ? 0 : adj.begin.size() - 1;
  std::vector<std::uint32_t> mark(n, std::numeric_limits<std::uint32_t>::max()), work, reached;
  for (std::uint32_t s = 0; s < n; ++s) {
    reached.clear();
    if (reflexive) {
      reached.push_back(s);
      mark[s] = s;
    }
    work.assign(1, s);
    while (!work.empty()) {
      const std::uint32_t x = work.back();
      work.pop_back();
      for (const std::uint32_t* y = adj.first(x); y != adj.last(x); ++y)
        if (mark[*y] != s) {
          mark[*y] = s;
          reached.push_back(*y);
          work.push_back(*y);
        }
    }
    std::sort(reached.begin(), reached.end());
    for (std::uint32_t t : reached)
      emit(s, t);
  }
}

// The transducer with each side's epsilon pairs followed to the end and folded into its rules.
Gtt folded(const Gtt& g);

// The two sides of GComp with their epsilon pairs still apart from the rules: the rules of both
// transducers (the second's states after the first's), the epsilon pairs of both, and the pairs
// (q, p) of a state of B1 and a state of A2 that some term reaches (inverted on the B side).
std::pair<Auto, Auto> comp_sides(const Gtt& g1, const Gtt& g2);

} // namespace quorlin::zep::gtt_detail
