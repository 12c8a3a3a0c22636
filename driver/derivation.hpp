// Certificates derived from a formula: the plain derivation (one step per connective, as a
// prover without tricks writes it) and varied derivations of the same formula (other inferences,
// premises shuffled and repeated, double negations, normal-form steps in between), for tests and
// benchmarks that need certificates which must replay.
//
// Both work on the checker's formula as the driver builds it from the formula text, the rewrite
// systems and the fresh constants of property forms, so a certificate is the one a real run
// checks. Shared subformulas are derived once, and nothing recurses on the depth of the formula:
// the derivation and the printing keep explicit stacks.
#pragma once

#include "checker/values/formulas.hpp"
#include "driver/check.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorlin::driver {

// The steps of a certificate (one per line) and the index of the step that states the formula.
struct DerivedSteps {
  std::string steps;
  std::size_t last = 0;
  // The whole certificate text with the claim that fits the answer (nonempty for yes).
  std::string certificate(bool answer) const;
};

// The plain derivation: an atom is one relation step, negation, conjunction and the existential
// quantifier are one step each, a disjunction is the negated conjunction of the negated members
// and a universal quantifier the negated existential of the negated body; one normal-form step
// restates the formula when the derived one differs.
DerivedSteps plainDerivation(const zep::Formula& formula);

// Another derivation of the same formula, its choices drawn from `seed`: a conjunction may come
// from a disjunction of negations through a normal-form step, or from its members shuffled and
// repeated; a disjunction may be one `or` step; negations may be tripled and quantified bodies
// doubly negated, each put right by a normal-form step. Every seed gives a valid certificate.
DerivedSteps variedDerivation(const zep::Formula& formula, std::uint64_t seed);

// The checker's formula for a formula text read as a run reads it (property forms through the
// extension function of these systems). A parse error is a fatal error.
zep::Formula checkerFormula(const std::vector<readers::Problem>& systems,
                            const std::string& formulaText);

} // namespace quorlin::driver
