// Pair automata of rewrite steps: the root steps of a ground tree transducer placed at the root,
// strictly below the root or anywhere, one step, steps at one or more parallel positions, or at
// zero or more (equality included).
//
// Invariants:
// - The transducers given to the step constructions have no epsilon pairs (those of
//   `build_gtt_pair` never do): debug and sanitizer builds check it with a fatal error; the
//   literal constructions the tests keep take transducers with epsilon pairs.
// - Every automaton here starts from the trimmed root-step automaton R of the transducer
//   (`dense_steps::dense_root_step`): an unreached or unproductive state of R is on no accepting
//   run, as runs leave R's states only through its final states. Marker states sit beside R's
//   states, so no rule mixes the two. Every result is the literal construction's automaton:
//   trimmed, relabelled to the states 0 .. n-1, without epsilon pairs; but for
//   `any_parallel_eps_reg`, which keeps them.
// - The dense results (`gtt_step_dense`) are the same automata, converted as the replay
//   converts them (`dense::of_pair_reg`), without the value automaton in between; but where R's
//   final states stay final (the root steps, and steps anywhere over constants alone), whose
//   dense results have the same language with R's sinks merged (`dense_root_step`).
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/pair_automaton.hpp"
#include "checker/relations/relations.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace quorlin::zep {

// The root-step automaton of a transducer: (s, t) accepted when s reaches a state of A that t
// reaches in B (`build_ta_from_images`), its states pairs of optional states.
using Root_step_reg = Pair_reg<Nat, Symbol>;

// At the root: one step (single and strictly parallel alike), and one step or equality.
Rr2_reg root_step_reg(const Gtt& g);
Rr2_reg root_parallel_reg(const Signature& sig, const Gtt& g);

// Below the root: exactly one step; steps at one or more parallel positions; zero or more.
Rr2_reg nonroot_step_reg(const Signature& sig, const Gtt& g);
Rr2_reg nonroot_strict_parallel_reg(const Signature& sig, const Gtt& g);
Rr2_reg nonroot_parallel_reg(const Signature& sig, const Gtt& g);

// Anywhere, the root included: the same three.
Rr2_reg any_step_reg(const Signature& sig, const Gtt& g);
Rr2_reg any_strict_parallel_reg(const Signature& sig, const Gtt& g);
Rr2_reg any_parallel_reg(const Signature& sig, const Gtt& g);

// The step automaton for a position and an extension (the dispatch of a GTT relation).
Rr2_reg gtt_step_reg(const Signature& sig, const Gtt& g, Pos_step pos, Ext_step ext);
// The same automaton as a dense automaton over `table` (tracks exchanged when `swapped`):
// `dense::of_pair_reg(gtt_step_reg(sig, g, pos, ext), swapped, table)`, rule for rule, built
// without `Ta_rule` values; where R's final states stay final, the same language (see above).
dense::Dense_ta gtt_step_dense(const Signature& sig, const Gtt& g, Pos_step pos, Ext_step ext,
                               const std::shared_ptr<dense::Symbol_table>& table, bool swapped);

// Which transducer build_rr2_dense reads the step from: the one the relation names, or its
// quotient by the coarsest backward bisimulation (`reduced_gtt`, gtt_reduce.hpp), the same
// relation with usually far fewer states and rules. The replay takes the quotient.
enum class Step_transducer : std::uint8_t { as_named, reduced };

// The automaton of a relation in the replay's dense form over `table`, its two tracks exchanged
// when `swapped`, built without value automata: for a GTT relation (any position, any extension)
// seen through any number of inverses. Its language is that of
// `dense::of_pair_reg(*build_rr2_reg(sig, rs, r), swapped, table)`; from the named transducer
// and without inverses it is that very automaton, rule for rule. Absent for every other shape and
// for an invalid system reference: the caller then takes `build_rr2_reg`, which tells the two
// apart.
std::optional<dense::Dense_ta> build_rr2_dense(const Signature& sig, const Rule_sets& rs,
                                               const Rr2_rel& r,
                                               const std::shared_ptr<dense::Symbol_table>& table,
                                               bool swapped, Step_transducer transducer);

// A GTT relation (`R2GTT_Rel`) below any number of inverses, and whether they exchange its
// tracks; absent for every other shape.
std::optional<std::pair<Rr2_rel, bool>> gtt_step_below_inverses(const Rr2_rel& r);

} // namespace quorlin::zep
