// The plain replay: the reference constructions on value automata. Every premise is aligned to
// the common tracks through the automaton of all tuples, a negation is complemented over the
// whole signature, and nothing is planned or left for a later step to plan. It is kept small and
// plain so that the tests can hold the dense replay to it.
//
// Each function builds the result of a step whose premises and stated formula its check has
// already accepted; it fails only where a construction fails (an invalid reference).
#pragma once

#include "checker/certificate/check_env.hpp"
#include "checker/certificate/records.hpp"

namespace quorlin::zep {

Check_result plain_irr1(Check_env& env, const Formula& stated, const Rr1_rel& s, const Nat& x);
Check_result plain_irr2(Check_env& env, const Formula& stated, const Rr2_rel& r, const Nat& x,
                        const Nat& y);
// At least one premise each.
Step_result plain_iand(Check_env& env, const Formula& stated, const Premise_steps& ps);
Step_result plain_ior(Check_env& env, const Formula& stated, const Premise_steps& ps);
Step_result plain_inot(Check_env& env, const Formula& stated,
                       const std::shared_ptr<const Tracked_reg>& src);
// A premise with at least one track.
Step_result plain_iexists(Check_env& env, const Formula& stated,
                          const std::shared_ptr<const Tracked_reg>& src);

} // namespace quorlin::zep
