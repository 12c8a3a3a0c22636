// The certificate checker: replays a certificate against a formula, rewrite systems and a
// signature.
//
// The result is absent when the certificate does not check (its frame or some step up to the
// concluding one fails); otherwise it says whether the emptiness of the concluding step's
// automaton agrees with the claim. A failed certificate is never an error.
#pragma once

#include "base/nat.hpp"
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

} // namespace quorlin::zep
