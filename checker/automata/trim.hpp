// Trimming: removing every rule and epsilon pair of a regular set that cannot take part in
// accepting a term.
//
// A state survives when it is reached bottom-up (from the rules without arguments, through rules
// whose argument states are all reached and through epsilon pairs from first to second state) and
// when a final state is reached from it in the automaton that keeps only reached states.
//
// Both passes run in time linear in the automaton once its states are numbered: the bottom-up pass
// keeps, for every rule, a counter of its distinct argument states not yet reached, with an index
// from each state to the rules that wait for it; the backward pass walks an index from every
// target state to the rules and epsilon pairs that lead there. Rule and epsilon sets keep their
// order when filtered, so the result sets need no sorting.
#pragma once

#include "checker/automata/state_index_map.hpp"
#include "checker/automata/ta.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace trim_detail {

// An automaton with its states numbered in ascending order and its rules and epsilon pairs
// rewritten over those numbers, with the indexes both passes need.
template <class Q, class F>
struct Indexed_ta {
  State_index_map<Q> states;
  // Rule r has the distinct argument states args[arg_begin[r] .. arg_begin[r + 1]) and the
  // target target[r].
  std::vector<std::size_t> arg_begin;
  std::vector<std::size_t> args;
  std::vector<std::size_t> target;
  // Epsilon pair e joins eps_from[e] to eps_to[e].
  std::vector<std::size_t> eps_from;
  std::vector<std::size_t> eps_to;

  explicit Indexed_ta(const Ta<Q, F>& a) : states(a) {
    const std::vector<std::size_t>& numbers = states.occurrence_numbers();
    std::size_t next = 0; // cursor into the occurrence numbers, in the same walk order
    const auto& rules = a.rules.elements();
    arg_begin.reserve(rules.size() + 1);
    target.reserve(rules.size());
    arg_begin.push_back(0);
    // The last rule that took each state as an argument: a repeated argument state counts once.
    std::vector<std::size_t> taken_by(states.size(), rules.size());
    for (std::size_t r = 0; r < rules.size(); ++r) {
      for (std::size_t n = rules[r].args.size(); n > 0; --n) {
        const std::size_t i = numbers[next++];
        if (taken_by[i] == r) continue;
        taken_by[i] = r;
        args.push_back(i);
      }
      arg_begin.push_back(args.size());
      target.push_back(numbers[next++]);
    }
    const std::size_t pairs = a.eps.size();
    eps_from.reserve(pairs);
    eps_to.reserve(pairs);
    for (std::size_t e = 0; e < pairs; ++e) {
      eps_from.push_back(numbers[next++]);
      eps_to.push_back(numbers[next++]);
    }
  }

  std::size_t rule_count() const noexcept { return target.size(); }
  std::size_t eps_count() const noexcept { return eps_from.size(); }
};

// A compressed adjacency list: the items of node v are items[begin[v] .. begin[v + 1]).
struct Adjacency {
  std::vector<std::size_t> begin;
  std::vector<std::size_t> items;

  // From (node, item) entries, grouped by node in two passes (counting, then placing).
  template <class Each>
  static Adjacency build(std::size_t nodes, const Each& each) {
    Adjacency adj;
    adj.begin.assign(nodes + 1, 0);
    each([&adj](std::size_t node, std::size_t) { ++adj.begin[node + 1]; });
    for (std::size_t v = 0; v < nodes; ++v)
      adj.begin[v + 1] += adj.begin[v];
    adj.items.resize(adj.begin[nodes]);
    std::vector<std::size_t> fill(adj.begin.begin(), adj.begin.end() - 1);
    each([&adj, &fill](std::size_t node, std::size_t item) { adj.items[fill[node]++] = item; });
    return adj;
  }
};

// The states reached bottom-up, as a mark per state.
template <class Q, class F>
std::vector<std::uint8_t> reachable_marks(const Indexed_ta<Q, F>& t) {
  const std::size_t n = t.states.size();
  // The rules waiting for each state, and the epsilon pairs leaving it.
  const Adjacency waiting = Adjacency::build(n, [&t](const auto& add) {
    for (std::size_t r = 0; r < t.rule_count(); ++r)
      for (std::size_t k = t.arg_begin[r]; k < t.arg_begin[r + 1]; ++k)
        add(t.args[k], r);
  });
  const Adjacency leaving = Adjacency::build(n, [&t](const auto& add) {
    for (std::size_t e = 0; e < t.eps_count(); ++e)
      add(t.eps_from[e], t.eps_to[e]);
  });
  std::vector<std::size_t> missing(t.rule_count());
  std::vector<std::uint8_t> reached(n, 0);
  std::vector<std::size_t> work;
  auto reach = [&reached, &work](std::size_t q) {
    if (!reached[q]) {
      reached[q] = 1;
      work.push_back(q);
    }
  };
  for (std::size_t r = 0; r < t.rule_count(); ++r) {
    missing[r] = t.arg_begin[r + 1] - t.arg_begin[r];
    if (missing[r] == 0) reach(t.target[r]);
  }
  while (!work.empty()) {
    const std::size_t q = work.back();
    work.pop_back();
    for (std::size_t k = leaving.begin[q]; k < leaving.begin[q + 1]; ++k)
      reach(leaving.items[k]);
    for (std::size_t k = waiting.begin[q]; k < waiting.begin[q + 1]; ++k) {
      const std::size_t r = waiting.items[k];
      if (--missing[r] == 0) reach(t.target[r]);
    }
  }
  return reached;
}

// The states from which a start state is reached, following the kept rules from their target
// to their argument states and the kept epsilon pairs from second to first state.
template <class Q, class F>
std::vector<std::uint8_t> productive_marks(const Indexed_ta<Q, F>& t,
                                           const std::vector<std::uint8_t>& rule_kept,
                                           const std::vector<std::uint8_t>& eps_kept,
                                           const std::vector<std::size_t>& starts) {
  const std::size_t n = t.states.size();
  const Adjacency into_by_rule = Adjacency::build(n, [&](const auto& add) {
    for (std::size_t r = 0; r < t.rule_count(); ++r)
      if (rule_kept[r]) add(t.target[r], r);
  });
  const Adjacency into_by_eps = Adjacency::build(n, [&](const auto& add) {
    for (std::size_t e = 0; e < t.eps_count(); ++e)
      if (eps_kept[e]) add(t.eps_to[e], t.eps_from[e]);
  });
  std::vector<std::uint8_t> productive(n, 0);
  std::vector<std::size_t> work;
  auto mark = [&productive, &work](std::size_t q) {
    if (!productive[q]) {
      productive[q] = 1;
      work.push_back(q);
    }
  };
  for (std::size_t q : starts)
    mark(q);
  while (!work.empty()) {
    const std::size_t q = work.back();
    work.pop_back();
    for (std::size_t k = into_by_eps.begin[q]; k < into_by_eps.begin[q + 1]; ++k)
      mark(into_by_eps.items[k]);
    for (std::size_t k = into_by_rule.begin[q]; k < into_by_rule.begin[q + 1]; ++k) {
      const std::size_t r = into_by_rule.items[k];
      for (std::size_t j = t.arg_begin[r]; j < t.arg_begin[r + 1]; ++j)
        mark(t.args[j]);
    }
  }
  return productive;
}

// The numbers of the states of `fin` that are states of the automaton.
template <class Q, class F>
std::vector<std::size_t> numbered_finals(const Indexed_ta<Q, F>& t, const FSet<Q>& fin) {
  std::vector<std::size_t> out;
  for (const Q& q : fin.elements()) {
    const std::size_t i = t.states.find(q);
    if (i != t.states.size()) out.push_back(i);
  }
  return out;
}

// The elements of a set whose mark is set, in order; the set itself when all are kept.
template <class T>
FSet<T> keep_marked(const FSet<T>& s, const std::vector<std::uint8_t>& kept) {
  const auto& xs = s.elements();
  std::vector<T> out;
  out.reserve(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i)
    if (kept[i]) out.push_back(xs[i]);
  if (out.size() == xs.size()) return s;
  return FSet<T>::from_sorted_unique(std::move(out));
}

} // namespace trim_detail

// ta_productive_states(F, A): the states from which a state of F is reached in A, following
// rules from their target to every argument state and epsilon pairs backwards. Every state of F
// belongs to the result, also one that A does not mention.
template <class Q, class F>
FSet<Q> ta_productive_states(const FSet<Q>& fin, const Ta<Q, F>& a) {
  const trim_detail::Indexed_ta<Q, F> t(a);
  const std::vector<std::uint8_t> all_rules(t.rule_count(), 1);
  const std::vector<std::uint8_t> all_eps(t.eps_count(), 1);
  const std::vector<std::uint8_t> productive =
      trim_detail::productive_marks(t, all_rules, all_eps, trim_detail::numbered_finals(t, fin));
  std::vector<Q> found;
  for (std::size_t q = 0; q < t.states.size(); ++q)
    if (productive[q]) found.push_back(t.states.state(q));
  return sup_set(fin, FSet<Q>::from_sorted_unique(std::move(found)));
}

// trim_reg(R): R with the rules and epsilon pairs that use a state that is not reached bottom-up,
// or from which no final state is reached once the unreached states are gone, removed. The final
// states stay as they are, including those that nothing reaches.
template <class Q, class F>
Reg<Q, F> trim_reg(const Reg<Q, F>& reg) {
  const trim_detail::Indexed_ta<Q, F> t(reg.ta);
  const std::vector<std::uint8_t> reached = trim_detail::reachable_marks(t);

  // The automaton restricted to the reached states: a rule stays when its arguments and target
  // are reached; the target of a rule with reached arguments is reached, so the arguments decide.
  std::vector<std::uint8_t> rule_kept(t.rule_count(), 0);
  for (std::size_t r = 0; r < t.rule_count(); ++r) {
    bool all = true;
    for (std::size_t k = t.arg_begin[r]; k < t.arg_begin[r + 1] && all; ++k)
      all = reached[t.args[k]] != 0;
    rule_kept[r] = all ? 1 : 0;
  }
  std::vector<std::uint8_t> eps_kept(t.eps_count(), 0);
  for (std::size_t e = 0; e < t.eps_count(); ++e)
    eps_kept[e] = reached[t.eps_from[e]] && reached[t.eps_to[e]] ? 1 : 0;

  // Productivity is judged on that restricted automaton. A kept rule with a productive target
  // has productive arguments, and a kept epsilon pair with a productive second state has a
  // productive first state, so the targets decide.
  const std::vector<std::uint8_t> productive = trim_detail::productive_marks(
      t, rule_kept, eps_kept, trim_detail::numbered_finals(t, reg.fin));
  for (std::size_t r = 0; r < t.rule_count(); ++r)
    rule_kept[r] = rule_kept[r] && productive[t.target[r]] ? 1 : 0;
  for (std::size_t e = 0; e < t.eps_count(); ++e)
    eps_kept[e] = eps_kept[e] && productive[t.eps_to[e]] ? 1 : 0;

  return make_reg(reg.fin, TA(trim_detail::keep_marked(reg.ta.rules, rule_kept),
                              trim_detail::keep_marked(reg.ta.eps, eps_kept)));
}

} // namespace quorlin::zep
