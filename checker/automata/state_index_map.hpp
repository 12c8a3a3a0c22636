// Numbering of the states of an automaton by their position in ascending order, for the
// operations that rewrite every state occurrence (trimming, relabelling).
//
// The general form searches the sorted state list. Natural-number states, the most common kind
// (every relabelled automaton has them), are numbered through a table indexed by the state's
// value when the values are small and not too sparse, which turns each lookup into one array
// access; the numbers are the same either way.
#pragma once

#include "checker/automata/ta.hpp"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorlin::zep {

template <class Q>
class State_index_map {
public:
  State_index_map() = default;
  // From every state occurrence (repeats allowed).
  explicit State_index_map(std::vector<Q> occurrences) {
    if constexpr (std::is_same_v<Q, Nat>) {
      if (build_table(occurrences)) return;
    }
    numbering_ = State_numbering<Q>(std::move(occurrences));
  }

  std::size_t size() const noexcept { return numbering_.size(); }
  const Q& state(std::size_t i) const { return numbering_.state(i); }
  const std::vector<Q>& states() const noexcept { return numbering_.states(); }

  // The number of a state known to be present.
  std::size_t index(const Q& q) const {
    if constexpr (std::is_same_v<Q, Nat>) {
      if (!table_.empty()) return table_[static_cast<std::size_t>(*q.to_u64())];
    }
    return numbering_.index(q);
  }
  // The number of q, or size() when q is not a state.
  std::size_t find(const Q& q) const {
    if constexpr (std::is_same_v<Q, Nat>) {
      if (!table_.empty()) {
        const auto v = q.to_u64();
        if (!v || *v >= table_.size() || table_[static_cast<std::size_t>(*v)] == kNone)
          return size();
        return table_[static_cast<std::size_t>(*v)];
      }
    }
    return numbering_.find(q);
  }

private:
  static constexpr std::uint32_t kNone = 0xffffffffu;

  // A table from value to number, when every value is below a bound proportional to the number
  // of occurrences; false (and nothing built) otherwise.
  bool build_table(const std::vector<Nat>& occurrences) {
    const std::size_t limit = 4 * occurrences.size() + 1024;
    std::size_t top = 0;
    for (const Nat& q : occurrences) {
      const auto v = q.to_u64();
      if (!v || *v >= limit) return false;
      if (*v + 1 > top) top = static_cast<std::size_t>(*v + 1);
    }
    table_.assign(top, kNone);
    for (const Nat& q : occurrences)
      table_[static_cast<std::size_t>(*q.to_u64())] = 0;
    std::vector<Nat> states;
    for (std::size_t v = 0; v < top; ++v)
      if (table_[v] != kNone) {
        table_[v] = static_cast<std::uint32_t>(states.size());
        states.emplace_back(v);
      }
    numbering_ = State_numbering<Nat>::from_sorted_unique(std::move(states));
    return true;
  }

  State_numbering<Q> numbering_;
  std::vector<std::uint32_t> table_; // for Nat states only; empty when not used
};

// The numbering of the states of an automaton.
template <class Q, class F>
State_index_map<Q> index_states(const Ta<Q, F>& a) {
  return State_index_map<Q>(ta_state_list(a.rules, a.eps));
}

} // namespace quorlin::zep
