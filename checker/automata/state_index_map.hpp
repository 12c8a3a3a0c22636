// Numbering of the states of automata by their position in ascending order, for the operations
// that rewrite every state occurrence (trimming, relabelling).
//
// The numbering walks the automata once and hands out the number of every state occurrence in
// walk order: for each automaton, each rule's argument states and then its target, in rule
// order, then both states of each epsilon pair. Consumers read these numbers with a cursor in the
// same order, so no state is looked up. Natural-number states that are small and not too sparse
// (every relabelled automaton has them) are numbered through a table indexed by value; other
// states by sorting copies of the occurrences. The numbers are the same either way.
#pragma once

#include "checker/automata/ta.hpp"

#include <algorithm>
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

  // Numbers the states of the given automata (all of one state type).
  template <class F>
  explicit State_index_map(const std::vector<const Ta<Q, F>*>& automata) {
    if constexpr (std::is_same_v<Q, Nat>) {
      if (number_by_table(automata)) return;
    }
    std::vector<const Q*> occ;
    walk(automata, [&occ](const Q& q) { occ.push_back(&q); });
    number_by_sorting(occ);
  }
  template <class F>
  explicit State_index_map(const Ta<Q, F>& a) : State_index_map(std::vector<const Ta<Q, F>*>{&a}) {}

  // The number of states and the states in ascending order.
  std::size_t size() const noexcept { return states_.size(); }
  const Q& state(std::size_t i) const { return states_[i]; }
  const std::vector<Q>& states() const noexcept { return states_; }
  // The number of every occurrence, in walk order.
  const std::vector<std::size_t>& occurrence_numbers() const noexcept { return numbers_; }

  // The number of q, or size() when q is not a state (binary search).
  std::size_t find(const Q& q) const {
    const std::size_t i = FSet<Q>::lower_bound(states_, q);
    if (i < states_.size() && Compare<Q>{}(states_[i], q) == Ordera::Eqa) return i;
    return states_.size();
  }

private:
  // Calls visit(q) for every state occurrence, in walk order.
  template <class F, class Visit>
  static void walk(const std::vector<const Ta<Q, F>*>& automata, const Visit& visit) {
    for (const Ta<Q, F>* a : automata) {
      for (const auto& r : a->rules.elements()) {
        for (const Q& q : r.args)
          visit(q);
        visit(r.target);
      }
      for (const auto& e : a->eps.elements()) {
        visit(e.first);
        visit(e.second);
      }
    }
  }

  // A table from value to number, when every value is below a bound proportional to the number
  // of occurrences; false (and nothing built) otherwise. The values are read once into a
  // contiguous list, since the rules hold them scattered in memory.
  template <class F>
  bool number_by_table(const std::vector<const Ta<Q, F>*>& automata) {
    // Sized first: the list is as long as all the rules together, and its doublings would leave
    // freed blocks of that order behind (memory is not returned before exit).
    std::size_t occurrences = 0;
    for (const Ta<Q, F>* a : automata) {
      for (const auto& r : a->rules.elements())
        occurrences += r.args.size() + 1;
      occurrences += 2 * a->eps.elements().size();
    }
    std::vector<std::uint64_t> values;
    values.reserve(occurrences);
    bool small = true;
    walk(automata, [&values, &small](const Nat& q) {
      const auto v = q.to_u64();
      if (v)
        values.push_back(*v);
      else
        small = false;
    });
    if (!small) return false;
    std::vector<std::size_t> table;
    if (!automata_detail::number_small_values(values, static_cast<std::size_t>(-1), table, states_))
      return false;
    numbers_.reserve(values.size());
    for (std::uint64_t v : values)
      numbers_.push_back(table[static_cast<std::size_t>(v)]);
    return true;
  }

  void number_by_sorting(const std::vector<const Q*>& occ) {
    // The occurrences are copied next to their walk positions and sorted as values: reading the
    // states where the rules hold them, scattered in memory, at every comparison costs more.
    std::vector<std::pair<Q, std::size_t>> sorted;
    sorted.reserve(occ.size());
    for (std::size_t k = 0; k < occ.size(); ++k)
      sorted.emplace_back(*occ[k], k);
    const Compare<Q> cmp{};
    std::sort(sorted.begin(), sorted.end(),
              [&cmp](const std::pair<Q, std::size_t>& x, const std::pair<Q, std::size_t>& y) {
                return cmp(x.first, y.first) == Ordera::Lt;
              });
    numbers_.resize(occ.size());
    for (auto& [q, k] : sorted) {
      if (states_.empty() || cmp(states_.back(), q) != Ordera::Eqa) states_.push_back(std::move(q));
      numbers_[k] = states_.size() - 1;
    }
  }

  std::vector<Q> states_;
  std::vector<std::size_t> numbers_;
};

} // namespace quorlin::zep
