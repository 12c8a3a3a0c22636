// Pair automata of rewrite steps: the root steps of a ground tree transducer placed at the root,
// strictly below the root or anywhere, one step, steps at one or more parallel positions, or at
// zero or more (equality included).
//
// Invariants:
// - Every automaton here starts from the root-step automaton R of the transducer
//   (`build_ta_from_images`), whose states are pairs of optional states; marker states sit beside
//   R's states under Inr (or as the absent state), so no rule mixes the two.
// - Epsilon pairs are folded into the rules by one step (`eps_free_ta`); every result is trimmed
//   and relabelled to the states 0 .. n-1 and has no epsilon pairs, but for
//   `any_parallel_compact_reg`, which keeps them.
#pragma once

#include "checker/automata/context.hpp"
#include "checker/automata/pair_automaton.hpp"
#include "checker/relations/relations.hpp"

#include <utility>
#include <vector>

namespace quorlin::zep {

// A signature over pair symbols.
using Pair_signature = Signature_of<Pair_symbol>;

// pair_signature(F): every (f, k) as ((present f, present f), k).
Pair_signature pair_signature(const Signature& sig);

// identity_rules(S, q): g(q, ..., q) -> q for every (g, k) of S.
template <class Q, class F>
FSet<Ta_rule<Q, F>> identity_rules(const Signature_of<F>& sig, const Q& q) {
  std::vector<Ta_rule<Q, F>> out;
  out.reserve(sig.size());
  for (const auto& [f, k] : sig.elements())
    out.push_back(TA_rule(f, std::vector<Q>(k.to_size(), q), q));
  return FSet<Ta_rule<Q, F>>::from_list(std::move(out));
}

// close_to_marker(E, m): E united with (p, m) for every source p of a pair of E.
template <class Q>
FSet<std::pair<Q, Q>> close_to_marker(const FSet<std::pair<Q, Q>>& rel, const Q& m) {
  std::vector<std::pair<Q, Q>> out(rel.begin(), rel.end());
  for (const auto& e : rel.elements())
    out.emplace_back(e.first, m);
  return FSet<std::pair<Q, Q>>::from_list(std::move(out));
}

// The root-step automaton of a transducer: (s, t) accepted when s reaches a state of A that t
// reaches in B (`build_ta_from_images`).
using Root_step_reg = Pair_reg<Nat, Symbol>;
Root_step_reg root_step_automaton(const Gtt& g);
// The same automaton trimmed (`trim_reg`), built without the rule pairs that trimming removes:
// only pairs of rules whose target pair leads to a final pair are formed, and of those only the
// ones whose argument pairs are reached bottom-up are kept. The constructions below start from
// it when the transducer has no epsilon pairs: a state of R that is unreached or leads to no
// final state of R is then never part of an accepting run of theirs (the only way out of R's
// states is through its final states), so their trimmed results are the same, while the full
// pair automaton can be far larger.
Root_step_reg trimmed_root_step_automaton(const Gtt& g);
// The trimmed root-step automaton relabelled (`relabel_ta`), numbered and sorted directly.
Rr2_reg trimmed_root_step_positions(const Gtt& g);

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

// The language of `any_parallel_reg(sig, g)` (for a transducer with or without epsilon pairs),
// keeping epsilon pairs: R's own ((x, y) to (x', y) and (x, y) to (x, y') for the epsilon pairs
// of the two sides) and one from each final pair of R to the marker state 0, the only final
// state, which also takes the identity rules of the signature. Trimmed, states 0 .. n-1; empty
// when it accepts nothing.
Rr2_reg any_parallel_compact_reg(const Signature& sig, const Gtt& g);

// The step automaton for a position and an extension (the dispatch of a GTT relation).
Rr2_reg gtt_step_reg(const Signature& sig, const Gtt& g, Pos_step pos, Ext_step ext);
// The same from a given root-step automaton (the full one or the trimmed one: same results).
Rr2_reg gtt_step_reg_of_root(const Signature& sig, const Root_step_reg& r, Pos_step pos,
                             Ext_step ext);

} // namespace quorlin::zep
