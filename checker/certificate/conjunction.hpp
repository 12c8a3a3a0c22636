// Dense track automata for the replay: dense integer states, symbols interned to small
// integers, every rule's track symbols, arguments and target in flat arrays, no epsilon pairs.
//
// The constructions here build automata of the same language as the value-level ones they stand
// in for, not the same automata. They rely on every track automaton accepting only well-formed
// tuple encodings over the signature (a track present at a node is present at its parent, and a
// node's arity is the largest arity of its present symbols), which every construction of the
// checker keeps. Zero-track automata are truth values: their language is empty or the empty
// tuple.
//
// Invariants:
// - States are 0 .. states-1; finals are sorted and duplicate-free.
// - A symbol entry is 0 for an absent track and 1 + the table's number of the symbol otherwise.
// - Every construction charges the work budget for the elements of the arrays it builds.
#pragma once

#include "checker/automata/dense/convert.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/difference.hpp"
#include "checker/automata/dense/drop_track.hpp"
#include "checker/automata/dense/join.hpp"
#include "checker/automata/dense/trim.hpp"
#include "checker/automata/dense/tuples.hpp"
#include "checker/automata/dense/union.hpp"
#include "checker/automata/dense/witness_tuple.hpp"
#include "checker/relations/relations.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorlin::zep {

// The replay's automata are the dense automata (checker/automata/dense/); the constructions
// there hand them no epsilon pairs.
using dense::Dense_ta;
using dense::Symbol_table;

// Whether the ascending `tracks` hold every one of the ascending `sub`.
bool covers(const std::vector<Nat>& tracks, const std::vector<Nat>& sub);

// An operand of a conjunction: an automaton and its (ascending) tracks.
struct Conjunct {
  const Dense_ta* ta;
  const std::vector<Nat>* tracks;
};
// The tuples over the ascending union of the positive operands' tracks whose restriction to every
// positive operand's tracks it accepts and to every negative operand's tracks it rejects (at
// least one positive; every negative's tracks inside the positives' union). Joins in an order
// that keeps the intermediate automata small and subtracts each negative as soon as the tracks
// joined cover it.
Dense_ta conjunction_of(const std::vector<Conjunct>& pos, const std::vector<Conjunct>& neg);
// Whether that conjunction is empty, found without building all of it: its last difference, if
// any, stops once its emptiness is decided. Where it answers "nonempty" from the conjunction
// built in full and `witness` is given, a tuple of it is written there, over the ascending union
// of the positive operands' tracks (none where the last difference answered).
bool conjunction_empty(const std::vector<Conjunct>& pos, const std::vector<Conjunct>& neg,
                       std::optional<dense::Witness_tuple>* witness = nullptr);

} // namespace quorlin::zep
