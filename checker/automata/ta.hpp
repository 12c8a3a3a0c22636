// Tree automata: rules, automata and regular sets over any state type and any symbol type.
//
// Invariants:
// - `Ta_rule<Q, F>`, `Ta<Q, F>` (alias `TA_t`) and `Reg<Q, F>` are the checker's value types
//   (checker/values/ta_rule.hpp): immutable, with rule sets, epsilon sets and final-state sets held
//   as sorted, duplicate-free `FSet`s in the composed order of their element types.
// - The states of an automaton are exactly the states that some rule (argument or target) or some
//   epsilon pair mentions; a final state that nothing mentions is not a state of its automaton.
// - Heavy operations map states to dense integers (`State_numbering`: the position in the
//   ascending state list, so numbering follows the state order) and work on integer indexes;
//   every search is iterative.
// - Symbol shapes: a plain symbol (`Symbol`), an optional symbol, a pair symbol (one optional
//   symbol per term read in parallel) and a list symbol (one optional symbol per track).
//
// Operations live one family per header beside this one: reach.hpp (search, reachable states,
// emptiness), restrict_named.hpp (restriction, image), combine.hpp (rule combination),
// rule_relabel.hpp (relabelling, map_ta), and further headers named after their family.
#pragma once

#include "base/fset.hpp"
#include "base/nat.hpp"
#include "checker/values/basic.hpp"
#include "checker/values/symbol.hpp"
#include "checker/values/ta_rule.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorlin::zep {

// ---- Common shapes ---------------------------------------------------------------------------

template <class Q, class F>
using TA_t = Ta<Q, F>;

// Optional values as automaton symbols and states.
template <class T>
using Opt = std::optional<T>;
// A symbol of an automaton that reads two terms in parallel.
template <class F = Symbol>
using Pair_sym = std::pair<Opt<F>, Opt<F>>;
// A symbol of an automaton that reads a tuple of terms, one track per term, track 0 first.
template <class F = Symbol>
using List_sym = std::vector<Opt<F>>;

using Opt_symbol = Opt<Symbol>;
using Pair_symbol = Pair_sym<Symbol>;
using List_symbol = List_sym<Symbol>;
using Opt_list_symbol = Opt<List_symbol>;

// A state of an automaton over pairs of terms: one optional state per term.
template <class Q = Nat>
using Opt_pair_state = std::pair<Opt<Q>, Opt<Q>>;

// The empty regular set.
template <class Q, class F>
Reg<Q, F> empty_reg() {
  return Reg<Q, F>{};
}

// ---- Dense numbering of states ----------------------------------------------------------------

namespace automata_detail {

// Dense numbers of natural-number values through a table indexed by value, when every value is
// below a bound proportional to their count (the common case: states renumbered to positions).
// Numbers follow the value order. Fills `table` (value -> number, `absent` for a value not
// present, up to the largest value) and appends the distinct values in ascending order to
// `states`; false, and nothing built, when some value is too large or there is none.
template <class Index>
bool number_small_values(const std::vector<std::uint64_t>& values, Index absent,
                         std::vector<Index>& table, std::vector<Nat>& states) {
  const std::uint64_t limit = 4 * static_cast<std::uint64_t>(values.size()) + 1024;
  std::uint64_t top = 0;
  for (std::uint64_t v : values) {
    if (v >= limit) return false;
    top = std::max(top, v + 1);
  }
  if (values.empty()) return false;
  table.assign(static_cast<std::size_t>(top), absent);
  for (std::uint64_t v : values)
    table[static_cast<std::size_t>(v)] = 0;
  for (std::size_t v = 0; v < table.size(); ++v)
    if (table[v] != absent) {
      table[v] = static_cast<Index>(states.size());
      states.emplace_back(v);
    }
  return true;
}

} // namespace automata_detail

// The states of a collection in ascending order; a state's number is its position, so numbers
// follow the state order.
template <class Q>
class State_numbering {
public:
  State_numbering() = default;
  // From any list of states (sorted and made duplicate-free here).
  explicit State_numbering(std::vector<Q> states) {
    if constexpr (std::is_same_v<Q, Nat>) {
      if (number_small_naturals(states)) return;
    }
    states_ = std::move(states);
    std::sort(states_.begin(), states_.end(), LessBy<Q>{});
    states_.erase(
        std::unique(states_.begin(), states_.end(),
                    [](const Q& x, const Q& y) { return Compare<Q>{}(x, y) == Ordera::Eqa; }),
        states_.end());
  }
  static State_numbering from_sorted_unique(std::vector<Q> states) {
    State_numbering n;
    n.states_ = std::move(states);
    return n;
  }

  std::size_t size() const noexcept { return states_.size(); }
  const std::vector<Q>& states() const noexcept { return states_; }
  const Q& state(std::size_t i) const { return states_[i]; }

  // The number of q, or size() when q is not among the states.
  std::size_t find(const Q& q) const {
    if constexpr (std::is_same_v<Q, Nat>) {
      if (!table_.empty()) {
        auto v = q.to_u64();
        if (!v || *v >= table_.size()) return states_.size();
        return table_[*v];
      }
    }
    std::size_t i = FSet<Q>::lower_bound(states_, q);
    if (i < states_.size() && Compare<Q>{}(states_[i], q) == Ordera::Eqa) return i;
    return states_.size();
  }
  // The number of a state known to be present.
  std::size_t index(const Q& q) const {
    if constexpr (std::is_same_v<Q, Nat>) {
      if (!table_.empty()) return table_[*q.to_u64()];
    }
    return FSet<Q>::lower_bound(states_, q);
  }

private:
  // Natural-number states that are small compared with their count (the common case: states
  // renumbered to positions) are numbered by a table instead of by sorting and searching.
  bool number_small_naturals(const std::vector<Q>& xs) {
    std::vector<std::uint64_t> values;
    values.reserve(xs.size());
    for (const Q& q : xs) {
      auto v = q.to_u64();
      if (!v) return false;
      values.push_back(*v);
    }
    const std::uint32_t absent = std::numeric_limits<std::uint32_t>::max();
    if (!automata_detail::number_small_values(values, absent, table_, states_)) return false;
    for (auto& t : table_)
      if (t == absent) t = static_cast<std::uint32_t>(states_.size());
    return true;
  }

  std::vector<Q> states_;
  std::vector<std::uint32_t> table_; // natural-number states only: value -> number
};

// ---- States of an automaton ------------------------------------------------------------------

// Every argument state and target of a rule and both states of every epsilon pair, as a list
// with repeats (for callers that number the states themselves). An argument equal to the one
// before it is listed once: a wide rule's arguments are mostly one state.
template <class Q, class F>
std::vector<Q> ta_state_list(const FSet<Ta_rule<Q, F>>& rules, const FSet<std::pair<Q, Q>>& eps) {
  std::vector<Q> out;
  for (const auto& r : rules.elements()) {
    for (std::size_t i = 0; i < r.args.size(); ++i)
      if (i == 0 || !(Compare<Q>{}(r.args[i], r.args[i - 1]) == Ordera::Eqa))
        out.push_back(r.args[i]);
    out.push_back(r.target);
  }
  for (const auto& e : eps.elements()) {
    out.push_back(e.first);
    out.push_back(e.second);
  }
  return out;
}

// ta_states(rules, eps): the set of the states of an automaton.
template <class Q, class F>
FSet<Q> ta_states(const FSet<Ta_rule<Q, F>>& rules, const FSet<std::pair<Q, Q>>& eps) {
  return FSet<Q>::from_list(ta_state_list(rules, eps));
}
template <class Q, class F>
FSet<Q> ta_states(const Ta<Q, F>& a) {
  return ta_states(a.rules, a.eps);
}

// The numbering of the states of an automaton.
template <class Q, class F>
State_numbering<Q> number_states(const Ta<Q, F>& a) {
  return State_numbering<Q>(ta_state_list(a.rules, a.eps));
}

} // namespace quorlin::zep
