// The entry point: the frame tests, the step loop and the verdict.
#include "checker/certificate/checker.hpp"

#include "checker/certificate/check_env.hpp"
#include "checker/certificate/frame.hpp"
#include "checker/certificate/inferences.hpp"

#include <utility>

namespace quorlin::zep {

// Replays a certificate step by step and compares the emptiness of the concluding step's automaton
// with the claim. The overloads all end in check_certificate_steps, which tests the frame first,
// then passes one growing set of results through check_step under a single shared environment. A
// failed frame or step gives an absent result, which differs from false: false means the steps
// checked but the claim disagrees.
std::optional<bool> check_certificate_string(const Signature& sig, const Rule_sets& systems,
                                             bool answer, const Formula& formula,
                                             const std::vector<Step>& steps, Claim claim,
                                             const Nat& final_step) {
  return check_certificate_string(sig, systems, answer, formula, steps, claim, final_step,
                                  Check_options{});
}

std::optional<bool> check_certificate_string(const Signature& sig, const Rule_sets& systems,
                                             bool answer, const Formula& formula,
                                             const std::vector<Step>& steps, Claim claim,
                                             const Nat& final_step, const Check_options& options) {
  Step_list list(steps);
  return check_certificate_steps(sig, systems, answer, formula, list, claim, final_step, options);
}

std::optional<bool> check_certificate_steps(const Signature& sig, const Rule_sets& systems,
                                            bool answer, const Formula& formula, Step_source& steps,
                                            Claim claim, const Nat& final_step,
                                            const Check_options& options) {
  if (!frame_ok(sig, systems, answer, formula, steps, claim, final_step)) return std::nullopt;
  Check_env env(sig, systems, options);
  std::optional<Results> results = Results{};
  const std::size_t last = final_step.to_size();
  // The bound is inclusive: a final_step of 2 replays steps 0, 1 and 2, in that order, and this
  // loop asks for none after them. A failed step leaves results absent, which ends the loop before
  // the next step is fetched.
  for (std::size_t i = 0; i <= last && results; ++i)
    results = check_step(env, std::move(results), steps.at(i));
  if (!results) return std::nullopt;
  const bool empty = step_language_empty(env, *results->back().tracked);
  // An empty language gives true under Emptya and false under another claim; a nonempty one gives
  // the reverse.
  return claim == Emptya ? empty : !empty;
}

std::optional<bool> check_certificate_string(const Signature& sig, const Rule_sets& systems,
                                             bool answer, const Formula& formula,
                                             const Certificate& certificate) {
  return check_certificate_string(sig, systems, answer, formula, certificate.steps,
                                  certificate.claim, certificate.final_step);
}

} // namespace quorlin::zep
