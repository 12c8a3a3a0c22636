// The built-in rewrite relations as fixed relation expressions, and the structural map of
// formulas over their rewrite-system references (with the restriction `fRestrict`).
//
// Invariants:
// - The builders never inspect their reference list: it is stored unchanged (order and
//   repetitions kept) in every `ARoot` and `R1NF` node they build. Certificates compare
//   relations structurally, so the exact shape of each expression is part of the contract.
// - `r2Eq`, `fTrue` and `fFalse` are single shared values (checker/values).
// - `r2Join` and `r2Meet` share one transitive-closure node between their two operands.
// - The maps rebuild every node with the same alternative and fields, only the reference lists
//   changed; a subexpression shared by several parents is mapped once (the result keeps the
//   sharing), and the walk uses an explicit stack.
#pragma once

#include "base/nat.hpp"
#include "checker/values/formulas.hpp"
#include "checker/values/relations.hpp"

#include <functional>
#include <vector>

namespace quorlin::zep {

using Ftrs_list = std::vector<Ftrs>;

// One rewrite step; at most one; one or more; zero or more; zero or more ending in a normal form.
Rr2_rel r2Step(const Ftrs_list& r);
Rr2_rel r2StepEq(const Ftrs_list& r);
Rr2_rel r2Steps(const Ftrs_list& r);
Rr2_rel r2StepsEq(const Ftrs_list& r);
Rr2_rel r2StepsNF(const Ftrs_list& r);
// A parallel step.
Rr2_rel r2ParStep(const Ftrs_list& r);
// Steps at the root.
Rr2_rel r2RootStep(const Ftrs_list& r);
Rr2_rel r2RootStepEq(const Ftrs_list& r);
Rr2_rel r2RootSteps(const Ftrs_list& r);
Rr2_rel r2RootStepsEq(const Ftrs_list& r);
// Steps below the root.
Rr2_rel r2NonRootStep(const Ftrs_list& r);
Rr2_rel r2NonRootStepEq(const Ftrs_list& r);
Rr2_rel r2NonRootSteps(const Ftrs_list& r);
Rr2_rel r2NonRootStepsEq(const Ftrs_list& r);
// A common reduct; a common ancestor.
Rr2_rel r2Join(const Ftrs_list& r);
Rr2_rel r2Meet(const Ftrs_list& r);
// The reflexive closure R2Union(x, r2Eq).
Rr2_rel r2Reflc(const Rr2_rel& x);
// The closure of the root-step transducer, GTrancl(ARoot(r)).
Gtt_rel gSteps(const Ftrs_list& r);
// All terms except those related to infinitely many terms: R1Diff(R1Terms, R1Inf(x)).
Rr1_rel r1Fin(const Rr2_rel& x);

// r2Eq (= R2Diag(R1Terms)), fTrue (= FAnd []) and fFalse (= FOr []) come from checker/values.

// ---- Structural map and restriction ----------------------------------------------------------

using Ftrs_map = std::function<Ftrs(const Ftrs&)>;

Formula map_formula(const Ftrs_map& f, const Formula& phi);

// Inside phi, rewrite system i stands for system xs[i] (0 when i is past the end of xs);
// directions are kept.
Formula fRestrict(const Formula& phi, const std::vector<Nat>& xs);

} // namespace quorlin::zep
