// Tree automata: rules, automata and regular sets over any state type and any symbol type.
//
// Invariants:
// - `Ta_rule<Q, F>`, `Ta<Q, F>` and `Reg<Q, F>` are the checker's value types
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
#include <initializer_list>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorlin::zep {

// ---- Common shapes ---------------------------------------------------------------------------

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

// The states of a collection in ascending order; a state's number is its position, so numbers
// follow the state order.
//
// Numbered from automata, the walk order of their state occurrences is: for each automaton, each
// rule's argument states and then its target, in rule order, then both states of each epsilon
// pair. `number(q, k)` gives the number of the k-th occurrence q. Natural-number states that are
// small and not too sparse (every relabelled automaton has them) are numbered through a table
// indexed by value; other states by sorting copies of the occurrences, whose numbers are kept in
// walk order so that no state is looked up again.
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
  // The states of the given automata (all of one state type). `keep` keeps every occurrence's
  // number on the table path too, for a caller that reads them all once (a relabelling) and
  // would otherwise look each up again; a caller that holds the numbering while it searches
  // keeps only the table.
  enum class Occurrences : bool { looked_up, kept };
  template <class F>
  explicit State_numbering(std::initializer_list<const Ta<Q, F>*> automata,
                           Occurrences keep = Occurrences::looked_up) {
    if constexpr (std::is_same_v<Q, Nat>) {
      if (number_by_table(automata, keep)) return;
    }
    number_by_sorting(automata);
  }
  template <class F>
  explicit State_numbering(const Ta<Q, F>& a, Occurrences keep = Occurrences::looked_up)
      : State_numbering({&a}, keep) {}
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
  // The number of q, the k-th state occurrence in walk order of the automata numbered.
  std::size_t number(const Q& q, std::size_t k) const {
    return occurrences_.empty() ? index(q) : occurrences_[k];
  }

private:
  // Calls visit(q) for every state occurrence, in walk order.
  template <class F, class Visit>
  static void walk(std::initializer_list<const Ta<Q, F>*> automata, const Visit& visit) {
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
    return number_small_values(values, xs.size());
  }
  // Numbers follow the value order; false, and nothing built, when some value is not below a
  // bound proportional to `count` (the table would be sparse) or there is none.
  bool number_small_values(const std::vector<std::uint64_t>& values, std::size_t count) {
    const std::uint64_t limit = 4 * static_cast<std::uint64_t>(count) + 1024;
    std::uint64_t top = 0;
    for (std::uint64_t v : values) {
      if (v >= limit) return false;
      top = std::max(top, v + 1);
    }
    if (values.empty()) return false;
    const std::uint32_t absent = std::numeric_limits<std::uint32_t>::max();
    table_.assign(static_cast<std::size_t>(top), absent);
    for (std::uint64_t v : values)
      table_[static_cast<std::size_t>(v)] = 0;
    for (std::size_t v = 0; v < table_.size(); ++v)
      if (table_[v] != absent) {
        table_[v] = static_cast<std::uint32_t>(states_.size());
        states_.emplace_back(v);
      }
    // A value that is no state numbers as the count, which `find` answers for it.
    for (auto& t : table_)
      if (t == absent) t = static_cast<std::uint32_t>(states_.size());
    return true;
  }
  // The table from the automata's values, read once into a contiguous list (the rules hold them
  // scattered in memory); only the table, and the occurrences' numbers when kept, outlive it.
  template <class F>
  bool number_by_table(std::initializer_list<const Ta<Q, F>*> automata, Occurrences keep) {
    // Looked up later, a run of equal values is listed once (a wide rule's arguments are mostly
    // one state); kept, every occurrence is.
    const bool kept = keep == Occurrences::kept;
    const std::size_t occurrences = occurrence_count(automata);
    std::vector<std::uint64_t> values;
    if (kept) values.reserve(occurrences);
    bool small = true;
    walk(automata, [&values, &small, kept](const Nat& q) {
      const auto v = q.to_u64();
      if (!v)
        small = false;
      else if (kept || values.empty() || values.back() != *v)
        values.push_back(*v);
    });
    if (!small || !number_small_values(values, occurrences)) return false;
    if (kept) {
      occurrences_.reserve(values.size());
      for (const std::uint64_t v : values)
        occurrences_.push_back(table_[static_cast<std::size_t>(v)]);
    }
    return true;
  }
  template <class F>
  static std::size_t occurrence_count(std::initializer_list<const Ta<Q, F>*> automata) {
    std::size_t n = 0;
    for (const Ta<Q, F>* a : automata) {
      for (const auto& r : a->rules.elements())
        n += r.args.size() + 1;
      n += 2 * a->eps.elements().size();
    }
    return n;
  }

  template <class F>
  void number_by_sorting(std::initializer_list<const Ta<Q, F>*> automata) {
    // The occurrences are copied next to their walk positions and sorted as values: reading the
    // states where the rules hold them, scattered in memory, at every comparison costs more.
    std::vector<std::pair<Q, std::size_t>> sorted;
    sorted.reserve(occurrence_count(automata));
    walk(automata, [&sorted](const Q& q) { sorted.emplace_back(q, sorted.size()); });
    const Compare<Q> cmp{};
    std::sort(sorted.begin(), sorted.end(),
              [&cmp](const std::pair<Q, std::size_t>& x, const std::pair<Q, std::size_t>& y) {
                return cmp(x.first, y.first) == Ordera::Lt;
              });
    occurrences_.resize(sorted.size());
    for (auto& [q, k] : sorted) {
      if (states_.empty() || cmp(states_.back(), q) != Ordera::Eqa) states_.push_back(std::move(q));
      occurrences_[k] = static_cast<std::uint32_t>(states_.size() - 1);
    }
  }

  std::vector<Q> states_;
  std::vector<std::uint32_t> table_;       // natural-number states only: value -> number
  std::vector<std::uint32_t> occurrences_; // occurrence -> number, when kept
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
  return State_numbering<Q>(a);
}

} // namespace quorlin::zep
