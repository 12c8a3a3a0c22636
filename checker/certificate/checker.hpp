// The certificate checker: replays a certificate against a formula, rewrite systems and a
// signature.
//
// The result is absent when the certificate does not check (its frame or some step up to the
// concluding one fails); otherwise it says whether the emptiness of the concluding step's
// automaton agrees with the claim. A failed certificate is never an error.
#pragma once

#include "base/nat.hpp"
#include "checker/certificate/check_options.hpp"
#include "checker/certificate/step_source.hpp"
#include "checker/relations/relations.hpp"
#include "checker/values/formulas.hpp"
#include "checker/values/small.hpp"

#include <optional>
#include <vector>

namespace quorlin::zep {

std::optional<bool> check_certificate_string(const Signature& sig, const Rule_sets& systems,
                                             bool answer, const Formula& formula,
                                             const Certificate& certificate);

// The same check with the certificate's three fields as separate arguments (the driver's form).
std::optional<bool> check_certificate_string(const Signature& sig, const Rule_sets& systems,
                                             bool answer, const Formula& formula,
                                             const std::vector<Step>& steps, Claim claim,
                                             const Nat& final_step);
std::optional<bool> check_certificate_string(const Signature& sig, const Rule_sets& systems,
                                             bool answer, const Formula& formula,
                                             const std::vector<Step>& steps, Claim claim,
                                             const Nat& final_step, const Check_options& options);
// The same check over steps that a source gives one at a time (step_source.hpp says in which
// order they are asked for).
std::optional<bool> check_certificate_steps(const Signature& sig, const Rule_sets& systems,
                                            bool answer, const Formula& formula, Step_source& steps,
                                            Claim claim, const Nat& final_step,
                                            const Check_options& options = {});

} // namespace quorlin::zep
