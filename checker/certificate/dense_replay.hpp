// The dense replay: the step automata as dense automata (checker/automata/dense/), built when first
// read and planned across steps. A conjunction keeps what it conjoins, so that a conjunction naming
// it before it is built plans the whole; a negation keeps the step it negates, so that a
// conjunction subtracts that step instead of building the complement; a relation step keeps its
// relation, so that a quantifier over a track two relations share composes them; and a step
// whose emptiness alone is asked answers without building all of its automaton.
//
// This header holds what every part of the dense replay shares, and the entry points of the
// steps that need nothing more (IRR1, INot, IOr). The entry points build the result of a step
// whose premises and stated formula its check has already accepted.
#pragma once

#include "checker/certificate/check_env.hpp"
#include "checker/certificate/records.hpp"
#include "checker/certificate/track_automata.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quorlin::zep {

using Record = std::shared_ptr<const Tracked_reg>;

// What a dense construction keeps of its check: builds may run after the check's environment
// is gone (a result read later), so they hold these by value.
struct Dense_env {
  Signature sig;
  std::shared_ptr<Symbol_table> table;
  std::shared_ptr<const Rule_sets> systems;
  explicit Dense_env(Check_env& env)
      : sig(env.sig()), table(env.symbols()), systems(env.shared_systems()) {}
  const Signature& signature() const noexcept { return sig; }
  const std::shared_ptr<Symbol_table>& symbols() const noexcept { return table; }
};

std::uint32_t track_count(const Tracked_reg& t);
// A relation or term-set automaton as the replay keeps it: reduced by bisimulation first.
// Closures and the normal-form construction make many states of one language, and every join,
// difference and complement after them would multiply the copies.
Dense_ta reduced_operand(Dense_ta a);
// The dense form of a premise's built automaton.
const Dense_ta& dense_of(const Dense_env& env, const Tracked_reg& t);
// Conjunction operands of dense forms, built first where they are not yet.
std::vector<Conjunct> dense_operands(const Dense_env& env, const std::vector<Record>& ts);

// The automaton of a term set as the replay keeps it (reduced), built straight in dense form once
// per distinct expression of a check; null for an invalid reference.
std::shared_ptr<const Dense_ta> dense_term_set(Check_env& env, const Rr1_rel& s);

// The automaton of a relation as the replay keeps it (reduced), its tracks exchanged when
// `reversed`, built straight in dense form once per distinct expression (inverses peeled) and
// orientation of a check; null for an invalid reference. An intersection of relations and
// products of term sets is the planned conjunction of its parts.
std::shared_ptr<const Dense_ta> dense_relation(Check_env& env, const Rr2_rel& r, bool reversed);

// The step of a term set; all terms but a set is kept as the negation of that set's step. Absent
// for an invalid reference.
Check_result dense_irr1(Check_env& env, const Formula& stated, const Rr1_rel& s, const Nat& x);
Step_result dense_inot(Check_env& env, const Formula& stated, const Record& src);
// At least one premise.
Step_result dense_ior(Check_env& env, const Formula& stated, const Premise_steps& ps);

} // namespace quorlin::zep
