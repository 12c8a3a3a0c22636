// Epsilon closures of state sets: a set together with every state reached from it through one or
// more epsilon pairs.
//
// `Eps_closure` indexes a relation once (states numbered in ascending order, successors grouped
// by state) and then answers any number of closures, each in time proportional to the part of
// the relation it reaches; callers that close many sets under one relation keep one instance.
// The closure is a search from the given states, which gives the same states as the image of the
// set under the transitive closure of the whole relation, without building that closure.
#pragma once

#include "checker/automata/ta.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorlin::zep {

template <class Q>
class Eps_closure {
public:
  Eps_closure() = default;
  explicit Eps_closure(const FSet<std::pair<Q, Q>>& rel) {
    const auto& pairs = rel.elements();
    std::vector<Q> all;
    all.reserve(2 * pairs.size());
    for (const auto& [p, q] : pairs) {
      all.push_back(p);
      all.push_back(q);
    }
    states_ = State_numbering<Q>(std::move(all));
    // The pairs are sorted by their first state, so the successors of each state form one run.
    begin_.assign(states_.size() + 1, 0);
    succ_.reserve(pairs.size());
    for (const auto& [p, q] : pairs) {
      ++begin_[states_.index(p) + 1];
      succ_.push_back(states_.index(q));
    }
    for (std::size_t i = 0; i < states_.size(); ++i)
      begin_[i + 1] += begin_[i];
  }

  // The states of `from` and every state reached from one of them through one or more pairs.
  FSet<Q> operator()(const FSet<Q>& from) const { return close(from.elements(), &from); }
  // The same for an ascending, duplicate-free list of states.
  FSet<Q> operator()(const std::vector<Q>& sorted_from) const {
    return close(sorted_from, nullptr);
  }

private:
  FSet<Q> close(const std::vector<Q>& from, const FSet<Q>* from_set) const {
    std::vector<std::size_t> found;
    std::vector<std::size_t> work;
    if (seen_.size() != states_.size()) seen_.assign(states_.size(), 0);
    for (const Q& q : from) {
      const std::size_t i = states_.find(q);
      if (i == states_.size() || seen_[i]) continue;
      seen_[i] = 1;
      found.push_back(i);
      work.push_back(i);
    }
    bool grew = false;
    while (!work.empty()) {
      const std::size_t i = work.back();
      work.pop_back();
      for (std::size_t k = begin_[i]; k < begin_[i + 1]; ++k) {
        const std::size_t j = succ_[k];
        if (seen_[j]) continue;
        seen_[j] = 1;
        grew = true;
        found.push_back(j);
        work.push_back(j);
      }
    }
    for (std::size_t i : found)
      seen_[i] = 0;
    FSet<Q> base = from_set ? *from_set : FSet<Q>::from_sorted_unique(from);
    if (!grew) return base;
    // Numbers ascend with the states, so sorted numbers give sorted states.
    std::sort(found.begin(), found.end());
    std::vector<Q> reached;
    reached.reserve(found.size());
    for (std::size_t i : found)
      reached.push_back(states_.state(i));
    return sup_set(base, FSet<Q>::from_sorted_unique(std::move(reached)));
  }

  State_numbering<Q> states_;
  std::vector<std::size_t> begin_;
  std::vector<std::size_t> succ_;
  // Scratch marks of one closure, cleared before it returns.
  mutable std::vector<std::uint8_t> seen_;
};

// eps_closure_states(E, S): S united with every state reached from a state of S through one or
// more pairs of E.
template <class Q>
FSet<Q> eps_closure_states(const FSet<std::pair<Q, Q>>& rel, const FSet<Q>& from) {
  if (rel.empty() || from.empty()) return from;
  return Eps_closure<Q>(rel)(from);
}

} // namespace quorlin::zep
