// Depth-first search over states, bottom-up reachable states and the emptiness test.
//
// `reach_dfs` is the one generic search: pre-order, each state entered once, its successor list
// computed once on entry from the set of states entered before it. It runs on an explicit stack,
// so its depth is not bounded by the call stack.
//
// `ta_reachable_states` does not use the generic search: it numbers the states once (trim.hpp) and
// runs the dense bottom-up kernel (dense/reach.hpp), a worklist with, per rule, a counter of
// argument states not yet reached and, per state, the list of rules that take it as an argument,
// so it runs in time linear in the automaton (after numbering the states). Its result is the same
// set: the least set that holds the target of every rule whose argument states it holds, and the
// second state of every epsilon pair whose first state it holds.
#pragma once

#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/reach.hpp"
#include "checker/automata/ta.hpp"
#include "checker/automata/trim.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace quorlin::zep {

// The set of states a search has entered so far; successor functions ask `contains`.
template <class Q>
class Visited {
public:
  bool contains(const Q& q) const { return set_.count(q) != 0; }
  bool insert(const Q& q) { return set_.insert(q).second; }
  std::size_t size() const noexcept { return set_.size(); }
  // The entered states in ascending order (for successor functions that join with them).
  const std::set<Q, LessBy<Q>>& elements() const noexcept { return set_; }
  // The entered states as a finite set.
  FSet<Q> to_fset() const {
    return FSet<Q>::from_sorted_unique(std::vector<Q>(set_.begin(), set_.end()));
  }

private:
  std::set<Q, LessBy<Q>> set_;
};

// reach_dfs_step(succ, x, V): searches from x and adds every state entered to V. `succ(x, V)`
// returns the successors of x (a vector of states), given the states entered before x.
template <class Q, class Succ>
void reach_dfs_step(const Succ& succ, const Q& x, Visited<Q>& visited) {
  if (visited.contains(x)) return;
  struct Frame {
    std::vector<Q> ys;
    std::size_t next;
  };
  std::vector<Frame> stack;
  auto enter = [&](const Q& y) {
    std::vector<Q> ys = succ(y, static_cast<const Visited<Q>&>(visited));
    visited.insert(y);
    stack.push_back(Frame{std::move(ys), 0});
  };
  enter(x);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.ys.size()) {
      stack.pop_back();
      continue;
    }
    Q y = f.ys[f.next++];
    if (!visited.contains(y)) enter(y);
  }
}

// reach_dfs(starts, succ): every state entered by searching from the starts in list order. The
// result is always present (the search has no failing case).
template <class Q, class Succ>
FSet<Q> reach_dfs(const std::vector<Q>& starts, const Succ& succ) {
  Visited<Q> visited;
  for (const Q& x : starts)
    reach_dfs_step(succ, x, visited);
  return visited.to_fset();
}

// ta_reachable_states(A): the states the automaton reaches bottom-up on some ground term.
template <class Q, class F>
FSet<Q> ta_reachable_states(const Ta<Q, F>& a) {
  const Keyed_shape<Q, F> t = keyed_shape(a);
  const std::vector<std::uint8_t> reached =
      dense::trim_marks(t.ta, {.passes = dense::Trim_options::Passes::reached}).states;
  std::vector<Q> out;
  for (std::size_t i = 0; i < t.states.size(); ++i)
    if (reached[i]) out.push_back(t.states.state(i));
  return FSet<Q>::from_sorted_unique(std::move(out));
}
template <class Q, class F>
FSet<Q> ta_reachable_states(const FSet<Ta_rule<Q, F>>& rules, const FSet<std::pair<Q, Q>>& eps) {
  return ta_reachable_states(Ta<Q, F>{rules, eps});
}

// The language of a regular set is empty exactly when none of its final states is reached.
template <class Q, class F>
bool reg_language_empty(const Reg<Q, F>& reg) {
  return is_empty(inf_set(ta_reachable_states(reg.ta), reg.fin));
}

} // namespace quorlin::zep
