// Ground tree transducers: the pair (A, B) of tree automata over one shared set of states that
// `build_gtt_pair` compiles from a GTT expression, with the root-step, union, closure and
// composition cases it combines.
//
// Invariants:
// - Every pair returned here has natural-number states; the pairs of `build_gtt_pair` have no
//   epsilon pairs in either automaton (the root case builds none, every other case folds its
//   epsilon pairs into the rules); those of `build_gtt_pair_eps` keep them.
// - A pair relates s to t at the root when some state is reached by s in A and by t in B.
// - Cases that combine two pairs keep the first operand's states before the second's: the result
//   is numbered as if the states had been tagged Inl / Inr and relabelled jointly.
// - The interface-pair searches and closures run as worklists over dense state numbers with
//   indexes of the rules by symbol, arity, position and argument state; they compute the least
//   fixpoints that the successor functions (gtt_named.hpp) describe, pair for pair.
#pragma once

#include "checker/automata/reach.hpp"
#include "checker/automata/ta.hpp"
#include "checker/relations/relations.hpp"

#include <utility>
#include <vector>

namespace quorlin::zep {

using Nat_pair = std::pair<Nat, Nat>;
using Nat_pairs = FSet<Nat_pair>;

// The root-step pair of a rule set: s related to t when some rule (l, r) has s an instance of l
// and t an instance of r (the two sides instantiated independently).
Gtt root_step_gtt(const Signature& sig, const FSet<Trs_rule>& rules);

// The pair swapped: (B, A).
Gtt gtt_inverse(const Gtt& g);

// The union of two pairs: both side by side, the first operand's states first.
Gtt gtt_union(const Gtt& g1, const Gtt& g2);

// ---- Closures ---------------------------------------------------------------------------------

// The interface pairs of (B, A) of a pair (A, B): the pairs (q, p) such that some ground term
// reaches q in B and p in A.
Nat_pairs gtt_interface_pairs(const Gtt& g);

// anchored_closure_pairs(A, B): the least set holding (q, q) for every state q of both A and B,
// closed under anchored_closure_step (gtt_named.hpp) with S0 the interface pairs of (B, A).
Nat_pairs anchored_closure_pairs(const Gtt& g);

// gtt_closure_pairs(A, B): the least set holding the interface start pairs of (B, A), closed
// under the interface-pair successors and under transitivity.
Nat_pairs gtt_closure_pairs(const Gtt& g);

// ATrancl: the transitive closure of the relation at the root, still anchored at the root.
Gtt gtt_anchored_trancl(const Gtt& g);
// GTrancl: the transitive closure of the transducer's relation; states unchanged.
Gtt gtt_trancl(const Gtt& g);

// ---- Compositions -----------------------------------------------------------------------------

// AComp: the composition of two relations at the root, anchored at the root.
Gtt gtt_anchored_comp(const Gtt& g1, const Gtt& g2);
// GComp: the composition of two transducers in general.
Gtt gtt_comp(const Gtt& g1, const Gtt& g2);

// ---- Epsilon-keeping variants ----------------------------------------------------------------
//
// The epsilon-free closure and composition copy every rule to every state its target reaches
// through epsilon pairs, and the pair automaton of a transducer multiplies the copies of its two
// sides. These variants keep the epsilon pairs instead, reduced to a small generating set.

// A small set of pairs with the same reflexive-transitive closure as E: a cycle through the
// members of each strongly connected component and the transitive reduction of the graph of the
// components, one pair per edge between their least members; no pair (q, q).
Nat_pairs eps_generators(const Nat_pairs& e);
// GTrancl keeping its epsilon pairs (as generators): the relation of `gtt_trancl`.
Gtt gtt_trancl_eps(const Gtt& g);
// GComp keeping its epsilon pairs (as generators): the relation of `gtt_comp`, numbered 0 .. n-1.
Gtt gtt_comp_eps(const Gtt& g1, const Gtt& g2);
// The transducer of a GTT expression with the relation of `build_gtt_pair` (for every pair of
// terms, `gtt G any parallel` relates them under one exactly when under the other), with the
// closures and compositions above; the anchored cases get their operands' epsilon pairs folded
// into the rules first. Absent for an invalid system reference.
std::optional<Gtt> build_gtt_pair_eps(const Signature& sig, const Rule_sets& rs, const Gtt_rel& g);

} // namespace quorlin::zep
