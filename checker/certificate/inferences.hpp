// The step loop's body and the checks of the nine inferences. A check tests the step's premises
// and stated formula, in a fixed order (premise indices, then the stated formula, then
// constructions), and stops at the first that fails: a failed test is an absent result, never an
// error. It then hands the step to the dense replay or to the plain one
// (`Check_options::reference_constructions`), which may leave the step's automaton to be built
// when first read: every test that can fail a step is made when the step is checked.
#pragma once

#include "checker/certificate/check_env.hpp"
#include "checker/certificate/records.hpp"
#include "checker/values/formulas.hpp"

#include <optional>
#include <vector>

namespace quorlin::zep {

// The loop body: the results extended by the step's record, or failure (which carries on).
std::optional<Results> check_step(Check_env& env, std::optional<Results> results, const Step& step);

// The nine inference checks; k is the step's index (the number of results so far).
Check_result check_irr1(Check_env& env, const Nat& k, const Formula& stated, const Rr1_rel& s,
                        const Nat& x);
Check_result check_irr2(Check_env& env, const Nat& k, const Formula& stated, const Rr2_rel& r,
                        const Nat& x, const Nat& y);
Check_result check_iand(Check_env& env, const Nat& k, const Formula& stated,
                        const std::vector<Nat>& ps, const Results& results);
Check_result check_ior(Check_env& env, const Nat& k, const Formula& stated,
                       const std::vector<Nat>& ps, const Results& results);
Check_result check_inot(Check_env& env, const Nat& k, const Formula& stated, const Nat& p,
                        const Results& results);
Check_result check_iexists(Check_env& env, const Nat& k, const Formula& stated, const Nat& p,
                           const Results& results);
Check_result check_innfplus(const Nat& k, const Formula& stated, const Nat& p,
                            const Results& results);
// Never accepted.
Check_result check_irename(const Nat& k, const Formula& stated, const Nat& p,
                           const std::vector<Nat>& vars, const Results& results);
Check_result check_irepl(const Nat& k, const Formula& stated, Equivalence e,
                         const std::vector<Nat>& nums, const Nat& p, const Results& results);

} // namespace quorlin::zep
