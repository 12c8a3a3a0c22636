// Term-set automata: regular sets of ground terms over checker symbols, compiled from `Rr1_rel`
// expressions by `build_rr1_reg` (declared in relations.hpp), one construction per alternative.
//
// Invariants:
// - Results have natural-number states. All but the projection are renumbered to 0 .. n-1 in the
//   order of the construction's own states; the projection keeps the numbers of the pair
//   automaton it comes from.
// - The erasure of a track (`ta_of_rule_list`) is only exact on a trimmed automaton, so the
//   projection and the infinite-reduct construction trim before they erase.
#pragma once

#include "checker/relations/relations.hpp"

#include <cstddef>

namespace quorlin::zep {

// All ground terms over the signature: f(0, ..., 0) -> 0 for every (f, n), final {0}.
Rr1_reg terms_reg(const Signature& sig);

// The ground terms over the signature that have no instance of a left side of `rules` as a
// subterm. States are the joins of the left sides' proper subterm patterns (variables forgotten)
// that some term reaches; every state is final.
// Where many argument tuples of a symbol behave alike (no left side or hole pattern tells them
// apart), the result does not list them: a class of states gets a state of its own, entered by
// an epsilon pair from each member, and one rule over the class stands for the tuples. That
// happens only where a rule would stand for more than `kNfExpandLimit` tuples; below that every
// tuple has its rule, as in the plain construction.
Rr1_reg nf_reg(const Signature& sig, const FSet<Trs_rule>& rules);
inline constexpr std::size_t kNfExpandLimit = 64;
// The same language with another limit (1: a class state wherever a class has two members).
Rr1_reg nf_reg_expanding(const Signature& sig, const FSet<Trs_rule>& rules,
                         std::size_t expand_limit);

// The first components of the pairs of a pair automaton (k = 0), or the second (any other k).
// Trimmed, not renumbered.
Rr1_reg proj_reg(const Nat& k, const Rr2_reg& pairs);

// The terms s that the pair automaton relates to infinitely many terms t.
Rr1_reg inf_reg(const Rr2_reg& pairs);

// The terms both automata accept.
Rr1_reg inter_reg(const Rr1_reg& a, const Rr1_reg& b);

// The terms either automaton accepts: both side by side, the first's states first.
Rr1_reg rr1_union_reg(const Rr1_reg& a, const Rr1_reg& b);

// The terms a accepts and b does not.
Rr1_reg rr1_difference_reg(const Rr1_reg& a, const Rr1_reg& b);

} // namespace quorlin::zep
