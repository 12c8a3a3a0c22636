// The trimmed root-step automaton of a transducer, found top-down from its final pairs, and the
// step anywhere with epsilon pairs kept that is built on it.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/relations/relations.hpp"

#include <memory>

namespace quorlin::zep {

namespace dense_steps {

// The trimmed root-step automaton of a transducer without epsilon pairs, two tracks, its states
// numbered 0 .. n-1 by their positions, finals ascending: `trim_reg` of the pair automaton
// (`build_ta_from_images`), relabelled. Its ranked table (`ranked_table`, dense_steps.hpp) holds
// the transducer's symbols and, when given, the signature's.
//
// With `merge_sinks`, the final states that no rule takes as an argument ("sinks") give their
// rules to one final state of their own, numbered last, each rule once: the same language. A
// construction where R's final states are not final and lead on by epsilon pairs (the step
// anywhere or below the root) then gives the same result as without: only the copies of the
// sinks' rules remain there, and they are the merged state's. Without it the closure of a chain
// of n constants gives n sinks sharing n^2 / 2 rule pairs, each at up to n sinks.
dense::Dense_ta dense_root_step(const Gtt& g, const Signature* sig, bool merge_sinks = false);

} // namespace dense_steps

// The language of `any_parallel_reg(sig, g)` (for a transducer with or without epsilon pairs),
// keeping epsilon pairs: R's own ((x, y) to (x', y) and (x, y) to (x, y') for the epsilon pairs
// of the two sides) and one from each final pair of R to the marker state 0, the only final
// state, which also takes the identity rules of the signature. Trimmed, states 0 .. n-1; empty
// when it accepts nothing.
Rr2_reg any_parallel_eps_reg(const Signature& sig, const Gtt& g);
// The same automaton as a dense automaton over `table` (tracks exchanged when `swapped`), its
// epsilon pairs kept: `dense::of_pair_reg(any_parallel_eps_reg(sig, g), swapped, table,
// dense::Epsilons::keep)` but for the order of its rules, built without `Ta_rule` values.
dense::Dense_ta any_parallel_eps_dense(const Signature& sig, const Gtt& g,
                                       const std::shared_ptr<dense::Symbol_table>& table,
                                       bool swapped);

} // namespace quorlin::zep
