// Compact track automata for the replay: dense integer states, symbols interned to small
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

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/relations/relations.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace quorlin::zep {

// The replay's automata are the dense automata; these constructions hand them no epsilon pairs.
using Symbol_table = dense::Symbol_table;
using Flat_ta = dense::Dense_ta;

// Conversions. Epsilon pairs are folded into the rules on entry; states are renumbered densely.
Flat_ta flat_of_tuple_reg(const Tuple_reg& a, std::uint32_t tracks,
                          const std::shared_ptr<Symbol_table>& table);
Flat_ta flat_of_rr1_reg(const Rr1_reg& a, const std::shared_ptr<Symbol_table>& table);
// (s, t) -> [s, t], or [t, s] when swapped.
Flat_ta flat_of_rr2_reg(const Rr2_reg& a, bool swapped, const std::shared_ptr<Symbol_table>& table);
Tuple_reg tuple_reg_of_flat(const Flat_ta& a);

// The states that are reachable and co-reachable, renumbered in their order.
Flat_ta flat_trim(const Flat_ta& a);
bool flat_empty(const Flat_ta& a);

// The automaton of the tuples over the ascending union of `ta` and `tb` whose restrictions to
// `ta` and `tb` A and B accept (both lists ascending).
Flat_ta flat_join(const Flat_ta& a, const std::vector<Nat>& ta, const Flat_ta& b,
                  const std::vector<Nat>& tb);
// The tuples over `tp` that P accepts and whose restriction to `tn` (a subset of `tp`) N rejects;
// determinises N only on the state sets P's rules ask for.
Flat_ta flat_difference(const Flat_ta& p, const std::vector<Nat>& tp, const Flat_ta& n,
                        const std::vector<Nat>& tn);
// Whether that difference is empty, decided without building it.
bool flat_difference_empty(const Flat_ta& p, const std::vector<Nat>& tp, const Flat_ta& n,
                           const std::vector<Nat>& tn);
// All n-tuples over the signature.
Flat_ta flat_all_tuples(const Signature& sig, const std::shared_ptr<Symbol_table>& table,
                        std::uint32_t n);
// The n-tuples over the signature that A rejects.
Flat_ta flat_complement(const Signature& sig, const Flat_ta& a);
// The union of automata over the same tracks.
Flat_ta flat_union(const std::vector<const Flat_ta*>& as,
                   const std::shared_ptr<Symbol_table>& table, std::uint32_t tracks);
// The tuples of the tracks after the first that extend to a tuple of A (at least two tracks).
Flat_ta flat_drop_first_track(const Flat_ta& a);

// An operand of a conjunction: an automaton and its (ascending) tracks.
struct Flat_operand {
  const Flat_ta* ta;
  const std::vector<Nat>* tracks;
};
// The tuples over the ascending union of the positive operands' tracks whose restriction to every
// positive operand's tracks it accepts and to every negative operand's tracks it rejects (at
// least one positive; every negative's tracks inside the positives' union). Joins in an order
// that keeps the intermediate automata small and subtracts each negative as soon as the tracks
// joined cover it.
Flat_ta flat_conjunction(const std::vector<Flat_operand>& pos,
                         const std::vector<Flat_operand>& neg);
// Whether that conjunction is empty, found without building all of it: its last difference, if
// any, stops once its emptiness is decided.
bool flat_conjunction_empty(const std::vector<Flat_operand>& pos,
                            const std::vector<Flat_operand>& neg);

} // namespace quorlin::zep
