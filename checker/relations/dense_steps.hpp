// The step automata over dense integers: `dense::Dense_ta` with two tracks, symbols ranked once
// per construction, states as plain numbers whose order is the order of the states they stand
// for. The named value types (`Ta_rule`, `Pair_symbol`, `Nat`) are made only for the rules of a
// result that is asked for as a value (`to_reg`); `to_dense` hands the result over as it is.
//
// Invariants:
// - A construction's symbols live in a ranked table (`ranked_table`): its ids follow the order
//   of the symbols, so a symbol's entry (id + 1) is its rank from 1 and entry 0 the absent half
//   of a pair symbol. The pair of entries (first, second) orders as the pair symbols do.
// - A state number of a construction's automaton is any number below its `states`; the numbers
//   order as the states of the literal construction (Inl before Inr, absent before present), so
//   numbering the states that remain by rank gives the literal construction's relabelling.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/relations/relations.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quorlin::zep::dense_steps {

// A table holding `symbols` (repeats allowed) in ascending order: the entry of a symbol is its
// rank. Nothing else may be interned into it, or the ranks no longer follow the order.
std::shared_ptr<dense::Symbol_table> ranked_table(std::vector<Symbol> symbols);
// The entry of a symbol that the ranked table holds (checked in debug builds).
dense::Sym rank_of(dense::Symbol_table& ranked, const Symbol& f);

// One step of epsilon pairs as lists over the states: the states each state's rules are also
// copied to. No lists at all (`begin` empty) when there is no copy.
dense::Lists copies_of(std::uint32_t states,
                       std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs);

// The rules of a result: rule `rule[i]` of an automaton with the target `target[i]`.
struct Selection {
  std::vector<std::uint32_t> rule;
  std::vector<std::uint32_t> target;
};

// The rules of `a`, each also copied to the states its target is copied to, trimmed against
// the final states of `a`: the rules that `trim_reg` keeps of the one-step epsilon elimination.
// Repeated rules may remain. The first `known_reached` rules are known to have arguments that
// the rules reach (the rules of a trimmed automaton): they skip the bottom-up counting.
Selection expand_trim(const dense::Dense_ta& a, const dense::Lists& copies,
                      std::size_t known_reached = 0);

// How the rules are ordered: packed keys (64 bits when they suffice, else 128), first gathered
// in a hash table when they repeat a lot, then radix-sorted (automatic); or one way forced, for
// tests: packed keys radix-sorted at once, packed keys always gathered, 128-bit keys even where
// 64 bits suffice, or the comparison sort that rules too wide for 128 bits take.
enum class Sort_path { automatic, radix, hashed, wide, comparison };

// The selected rules of `a` (over a ranked table) with their used states numbered by rank
// (`relabel_ta`), sorted without repeats as the rules of a value automaton are, and the final
// states they use: the result's rules in their final order, over the same table. Takes `a` and
// `kept` to free them once the rules are keyed.
dense::Dense_ta sorted_rules(dense::Dense_ta a, Selection kept,
                             Sort_path path = Sort_path::automatic);

// The sorted rules as a value automaton (over natural-number states and pair symbols).
Rr2_reg to_reg(const dense::Dense_ta& sorted);
inline Rr2_reg to_reg(dense::Dense_ta a, Selection kept, Sort_path path = Sort_path::automatic) {
  return to_reg(sorted_rules(std::move(a), std::move(kept), path));
}

// The sorted rules over `table`, the two tracks exchanged when `swapped`: the automaton that
// `dense::of_pair_reg(to_reg(sorted), swapped, table)` builds, symbols interned in the same order.
dense::Dense_ta to_dense(dense::Dense_ta sorted, const std::shared_ptr<dense::Symbol_table>& table,
                         bool swapped);

} // namespace quorlin::zep::dense_steps
