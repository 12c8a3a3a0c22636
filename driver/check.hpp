// The checker's seven inputs from what the readers produced, and the one call of the checker.
//
// Invariants:
// - The signature holds (symbol, arity) for every triple of every rewrite system's signature
//   section; for a property form it is extended by the fresh constants "c0", "c1", ... that the
//   property needs, skipping every name already declared and every function symbol that occurs
//   in a rule (a rule may use a symbol its file does not declare; a fresh constant must never
//   coincide with a symbol the rules rewrite).
// - Rule sets are one per rewrite system, in rewrite-system-number order, duplicates of one
//   system held once.
// - The fatal error of a signature extension below the root comes before any verdict: either
//   everything is translated before the checker runs, or (a certificate read step by step) the
//   reader has noted whether any step holds an extension.
#pragma once

#include "checker/certificate/checker.hpp"
#include "checker/relations/relations.hpp"
#include "checker/values/formulas.hpp"
#include "src/certificate/stepwise.hpp"
#include "src/formula/model/model.hpp"
#include "src/formula/notation/grammar.hpp"
#include "src/problem/problem.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quorlin::driver {

// (symbol, arity) pairs with text symbols, as the readers give them.
using SignatureList = std::vector<std::pair<std::string, std::int64_t>>;
// What the formula reader yields in certifiable mode: a property form or a plain formula.
using CertifiableFormula = notation::CertifiableResult;

// n fresh constants (name, 0) in front of the list, named "c" and a decimal number counting
// from 0, skipping names that a symbol of the list (of any arity) or one of `taken` has. The
// list unchanged when n <= 0.
SignatureList extendSig(std::int64_t n, const SignatureList& list,
                        const std::set<std::string>& taken = {});

// The formula under an outer FExtendSig (one level), or the formula itself.
model::Formula stripOuterExtension(const model::Formula& f);

// The set with the element added (unchanged when an equal one is held).
zep::Signature insertSignatureEntry(const zep::Signature_entry& e, zep::Signature sig);
FSet<zep::Trs_rule> insertRule(const zep::Trs_rule& r, FSet<zep::Trs_rule> rules);

// The (symbol, arity) pairs of all signature sections, duplicates removed, in ascending order
// (symbols by code points, a proper prefix first, then arities).
SignatureList signatureList(const std::vector<readers::Problem>& systems);
// Every function symbol occurring in a rule of any system.
std::set<std::string> ruleSymbols(const std::vector<readers::Problem>& systems);
// The rules of all systems, in rewrite-system-number order.
std::vector<terms::Rule> allRules(const std::vector<readers::Problem>& systems);

// The checker's inputs, in the order the checker takes them.
struct CheckerInputs {
  zep::Signature signature;
  zep::Rule_sets systems;
  bool answer = false;
  zep::Formula formula;
  std::vector<zep::Step> steps;
  zep::Claim claim = zep::Emptya;
  Nat concludingIndex;
};

// Builds the checker's inputs (translating everything); the fatal error of a signature
// extension below the root is raised here.
CheckerInputs checkerInputs(const std::vector<readers::Problem>& systems, bool answer,
                            const CertifiableFormula& formula,
                            const model::Certificate& certificate);

// The verdict: absent when the certificate does not check, else whether it proves the answer.
// `options` choose the checker's constructions (the verdict never depends on them).
std::optional<bool> check(const std::vector<readers::Problem>& systems, bool answer,
                          const CertifiableFormula& formula, const model::Certificate& certificate,
                          const zep::Check_options& options = {});
// The same verdict on a certificate read step by step: a step is translated when the check first
// reads it (so a failed frame translates one step), and dropped when the check moves on. The
// fatal error of a signature extension below the root still comes before any verdict.
std::optional<bool> check(const std::vector<readers::Problem>& systems, bool answer,
                          const CertifiableFormula& formula,
                          const readers::StepwiseCertificate& certificate,
                          const zep::Check_options& options = {});

} // namespace quorlin::driver
