// Relation automata: the compilation of relation expressions into automata.
//
// Entry points shared by the two halves of this library and by the certificate checker. The
// ground-tree-transducer constructions, the step automata and the tuple automata live in their
// own headers beside this one; this header names the types every construction speaks and the
// mutually recursive dispatches.
//
// Invariants:
// - Every entry point takes the signature and the rule-set list first and passes them unchanged
//   down its recursion.
// - An absent result means exactly that some rewrite-system reference inside the expression
//   names no given system; no construction raises an error of its own.
// - Present results have the natural-number states 0 .. n-1 (the diagonal and the inverse keep
//   the states of their operand).
#pragma once

#include "base/fset.hpp"
#include "base/nat.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/ta.hpp"
#include "checker/values/relations.hpp"
#include "checker/values/terms.hpp"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep {

// Every function symbol with its arity.
using Signature = FSet<Signature_entry>;
// One rule set per rewrite system, in command-line order.
using Rule_sets = std::vector<FSet<Trs_rule>>;
// A ground tree transducer (A, B) over one shared set of natural-number states.
using Gtt = std::pair<Ta<Nat, Symbol>, Ta<Nat, Symbol>>;
// Automata over sets of ground terms, over encoded pairs of ground terms, over encoded tuples.
using Rr1_reg = Reg<Nat, Symbol>;
using Rr2_reg = Reg<Nat, Pair_symbol>;
using Tuple_reg = Reg<Nat, List_symbol>;

// The ground tree transducer of a GTT expression; absent for an invalid system reference.
std::optional<Gtt> build_gtt_pair(const Signature& sig, const Rule_sets& rs, const Gtt_rel& g);

// The automaton of a relation over pairs of ground terms; absent for an invalid reference.
std::optional<Rr2_reg> build_rr2_reg(const Signature& sig, const Rule_sets& rs, const Rr2_rel& r);

// The automaton of any relation in the replay's dense form over `table`, its two tracks exchanged
// when `swapped`, built without value automata (dense_dispatch.cpp): `build_rr2_dense` (steps.hpp)
// where the relation has that shape, else the language of `dense::of_pair_reg(*build_rr2_reg(sig,
// rs, r), swapped, table)`, not its automaton. No epsilon pairs. Absent exactly when
// `build_rr2_reg` is.
std::optional<dense::Dense_ta>
build_rr2_dense_any(const Signature& sig, const Rule_sets& rs, const Rr2_rel& r,
                    const std::shared_ptr<dense::Symbol_table>& table, bool swapped);

// The transducer G when the relation is that of `gtt G any parallel` (a ground tree transducer's
// relation: every context with any number of holes, each filled by a pair the transducer relates),
// seen through any number of inverses; absent for every other shape. Two such relations compose
// as the relation of their transducers' composition, which can be far smaller to build than the
// composition of their pair automata.
std::optional<Gtt_rel> gtt_parallel_form(const Rr2_rel& r);

// The automaton of a set of ground terms; absent for an invalid reference.
std::optional<Rr1_reg> build_rr1_reg(const Signature& sig, const Rule_sets& rs, const Rr1_rel& s);

// The same set in the replay's dense form over `table` (one track, no epsilon pairs), built
// without value automata, relations inside it too: the language of `build_rr1_reg`, not its
// automaton (term_sets_dense.hpp, dense_dispatch.cpp). Absent exactly when it is.
std::optional<dense::Dense_ta> build_rr1_dense(const Signature& sig, const Rule_sets& rs,
                                               const Rr1_rel& s,
                                               const std::shared_ptr<dense::Symbol_table>& table);

} // namespace quorlin::zep
