// Trimming and emptiness of dense automata: the fixpoint's marks (reach.hpp) and the one way of
// keeping what they mark.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/reach.hpp"

#include <cstdint>
#include <vector>

namespace quorlin::zep::dense {

// How `keep` numbers the states it keeps: densely in the old order (`dense`), as before
// (`kept`: the dropped states stay as numbers nothing mentions), or densely in ascending order
// of one key per state (`by_key`; the keys of kept states differ).
struct Order {
  enum class Kind { dense, kept, by_key };
  Kind kind = Kind::dense;
  const std::vector<std::uint64_t>* keys = nullptr;

  static Order dense() { return Order{}; }
  static Order kept() { return Order{Kind::kept, nullptr}; }
  static Order by_key(const std::vector<std::uint64_t>& keys) { return Order{Kind::by_key, &keys}; }
};

// The marked part of an automaton: the marked rules and epsilon pairs in their old order, the
// marked final states ascending, on the new numbers.
struct Kept {
  Dense_ta ta;
  std::vector<std::uint32_t> rule_of; // ta's rule i is rule rule_of[i] of the automaton
  std::vector<std::uint32_t> eps_of;  // ta's epsilon pair i is pair eps_of[i]
  std::vector<State> number;          // old state -> new one; kNone for a dropped state
};

// Keeps what `marks` marks (a rule or epsilon pair marked only where its states are). Moved in,
// `a` is written over in place: a caller that is done with it never holds two copies.
Kept keep(const Dense_ta& a, const Trim_marks& marks, Order order);
Kept keep(Dense_ta&& a, const Trim_marks& marks, Order order);

// The automaton of the kept rules, epsilon pairs and useful final states (`trim_marks`).
Dense_ta trim(const Dense_ta& a, Order order = Order::dense());

// `trim(a)` without the copy when trimming keeps everything: `a` itself then, else `storage`,
// which receives the trimmed automaton. For searches that only read a large operand.
const Dense_ta& trim_unless_trimmed(const Dense_ta& a, Dense_ta& storage);

// Whether no final state is reached.
bool empty(const Dense_ta& a);

} // namespace quorlin::zep::dense
