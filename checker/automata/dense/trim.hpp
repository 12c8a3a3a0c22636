// Trimming and emptiness of dense automata.
//
// A state is useful when it is reached bottom-up and a reached final state is reached from it
// through rules whose arguments are all reached (and epsilon pairs between reached states). A rule
// survives when its arguments are reached and its target is useful (its arguments are then useful
// too); an epsilon pair survives when its first state is reached and its second is useful.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"

#include <cstdint>
#include <vector>

namespace quorlin::zep::dense {

// What trimming keeps: one mark per state, per rule and per epsilon pair.
struct Trim_marks {
  std::vector<std::uint8_t> states, rules, eps;
};
Trim_marks trim_marks(const Dense_ta& a);

// How a trimmed automaton numbers its states: densely in the old order, or as before (the
// dropped states then stay as numbers nothing mentions).
enum class Numbering { dense, keep };

// The automaton of the kept rules, epsilon pairs and useful final states.
Dense_ta trim(const Dense_ta& a, Numbering numbering = Numbering::dense);

// `trim(a)` without the copy when trimming keeps everything: `a` itself then, else `storage`,
// which receives the trimmed automaton. For searches that only read a large operand.
const Dense_ta& trim_unless_trimmed(const Dense_ta& a, Dense_ta& storage);

// Whether no final state is reached.
bool empty(const Dense_ta& a);

} // namespace quorlin::zep::dense
