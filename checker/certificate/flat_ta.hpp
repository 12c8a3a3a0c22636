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

// The replay's automata are the dense automata; these constructions hand them no epsilon pairs.
using Symbol_table = dense::Symbol_table;
using Flat_ta = dense::Dense_ta;

// The operations are the dense kernels (checker/automata/dense/); these are the replay's names
// for them. Conversions fold epsilon pairs into the rules and renumber states densely.
inline Flat_ta flat_of_tuple_reg(const Tuple_reg& a, std::uint32_t tracks,
                                 const std::shared_ptr<Symbol_table>& table) {
  return dense::of_tuple_reg(a, tracks, table);
}
// (s, t) -> [s, t], or [t, s] when swapped.
inline Flat_ta flat_of_rr2_reg(const Rr2_reg& a, bool swapped,
                               const std::shared_ptr<Symbol_table>& table) {
  return dense::of_pair_reg(a, swapped, table);
}
inline Tuple_reg tuple_reg_of_flat(const Flat_ta& a) { return dense::tuple_reg_of(a); }

// The states that are reachable and co-reachable, renumbered in their order.
inline Flat_ta flat_trim(const Flat_ta& a) { return dense::trim(a); }
inline bool flat_empty(const Flat_ta& a) { return dense::empty(a); }

inline Flat_ta flat_join(const Flat_ta& a, const std::vector<Nat>& ta, const Flat_ta& b,
                         const std::vector<Nat>& tb) {
  return dense::join(a, ta, b, tb);
}
inline Flat_ta flat_difference(const Flat_ta& p, const std::vector<Nat>& tp, const Flat_ta& n,
                               const std::vector<Nat>& tn) {
  return dense::difference(p, tp, n, tn);
}
inline bool flat_difference_empty(const Flat_ta& p, const std::vector<Nat>& tp, const Flat_ta& n,
                                  const std::vector<Nat>& tn) {
  return dense::difference_empty(p, tp, n, tn);
}
inline Flat_ta flat_all_tuples(const Signature& sig, const std::shared_ptr<Symbol_table>& table,
                               std::uint32_t n) {
  return dense::all_tuples(sig, table, n);
}
inline Flat_ta flat_complement(const Signature& sig, const Flat_ta& a) {
  return dense::complement(sig, a);
}
inline Flat_ta flat_union(const std::vector<const Flat_ta*>& as,
                          const std::shared_ptr<Symbol_table>& table, std::uint32_t tracks) {
  return dense::union_of(as, table, tracks);
}
inline Flat_ta flat_drop_first_track(const Flat_ta& a) { return dense::drop_first_track(a); }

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
// any, stops once its emptiness is decided. Where it answers "nonempty" from the conjunction
// built in full and `witness` is given, a tuple of it is written there, over the ascending union
// of the positive operands' tracks (none where the last difference answered).
bool flat_conjunction_empty(const std::vector<Flat_operand>& pos,
                            const std::vector<Flat_operand>& neg,
                            std::optional<dense::Witness_tuple>* witness = nullptr);
// Whether the conjunction of at least two positive operands minus one negative is empty, found by
// a search for one of its tuples that builds neither the last join nor the difference. Absent
// when the search would do more than `work` steps, or the operands are of no shape it takes.
// Where it answers "nonempty" and `witness` is given, the tuple it found is written there, over
// the ascending union of the positive operands' tracks.
std::optional<bool> flat_join_difference_empty_within(const std::vector<Flat_operand>& pos,
                                                      const Flat_operand& neg, std::uint64_t work,
                                                      dense::Witness_tuple* witness = nullptr);

} // namespace quorlin::zep
