// The literal step constructions: the step automata built over value automata straight from
// their definitions (the context automata of the positions, epsilon pairs folded in one step,
// the result trimmed and relabelled).
//
// The step automata of checker/relations/steps.hpp are built by the dense constructions, which
// give exactly these automata (rules, final states, numbering) for transducers without epsilon
// pairs, the only ones `build_gtt_pair` makes. These stay as the reference those are tested
// against; the checker calls none of them.
//
// Invariants:
// - Every automaton here starts from a root-step automaton R of the transducer
//   (`build_ta_from_images`), whose states are pairs of optional states; marker states sit
//   beside R's states under Inr (or as the absent state), so no rule mixes the two.
// - Epsilon pairs are folded into the rules by one step (`eps_free_ta`); every result is
//   trimmed and relabelled to the states 0 .. n-1 and has no epsilon pairs.
#pragma once

#include "checker/relations/steps.hpp"

namespace quorlin::zep {

// The root-step automaton of a transducer: (s, t) accepted when s reaches a state of A that t
// reaches in B (`build_ta_from_images`), untrimmed.
Root_step_reg root_step_automaton(const Gtt& g);

// The step automaton for a position and an extension from a given root-step automaton (the
// full one or the trimmed one: the same results).
Rr2_reg literal_step_reg_of_root(const Signature& sig, const Root_step_reg& r, Pos_step pos,
                                 Ext_step ext);
// The step automaton of a transducer with or without epsilon pairs, from its full root-step
// automaton: with epsilon pairs in R, the parallel constructions lead every source of one to
// their filler marker, final state or not, so R's unproductive states can matter there.
Rr2_reg literal_gtt_step_reg(const Signature& sig, const Gtt& g, Pos_step pos, Ext_step ext);

} // namespace quorlin::zep
