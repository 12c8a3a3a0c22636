// Test support for the certificate checker: signatures, rewrite systems, steps and whole
// certificates in the checker's own model, and membership of tuples in step automata.
#pragma once

#include "checker/certificate/builtins.hpp"
#include "checker/certificate/check.hpp"
#include "checker/certificate/checker.hpp"
#include "tests/checker/automata/membership.hpp"
#include "tests/checker/relations/brute.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep::test {

inline Step st(int index, Inference inf, Formula f) {
  return make_step(Nat(index), std::move(inf), std::move(f), {Size(1, 2, 3)});
}

// The formulas the steps of a certificate state, in order: the last one is the conclusion.
inline Formula conclusion(const std::vector<Step>& steps) {
  return steps.back().second.second.first;
}

// Runs a certificate whose concluding step is its last.
inline std::optional<bool> replay(const Signature& sig, const Rule_sets& systems, bool answer,
                                  const std::vector<Step>& steps, Claim claim) {
  return check_certificate_string(sig, systems, answer, conclusion(steps), steps, claim,
                                  Nat(steps.size() - 1));
}

// Replays steps and hands back the results (or failure), for tests of single inferences.
inline std::optional<Results> run_steps(Check_env& env, const std::vector<Step>& steps) {
  std::optional<Results> rs = Results{};
  for (const Step& s : steps)
    rs = check_step(env, std::move(rs), s);
  return rs;
}

// A result with a given automaton, for premises that no inference would build.
inline Step_result given(Formula f, std::vector<Nat> tracks, Tuple_reg reg) {
  return Step_result{std::move(f),
                     std::make_shared<const Tracked_reg>(Tracked_reg{
                         std::move(tracks), std::make_shared<Lazy_reg>(std::move(reg))})};
}

// Tuple-automaton shorthands: a rule over list symbols, "-" for an absent entry.
inline Ta_rule<Nat, List_symbol> lrule(std::vector<const char*> syms, std::vector<int> args,
                                       int target) {
  List_symbol s;
  for (const char* f : syms)
    s.push_back(std::string(f) == "-" ? Opt_symbol() : Opt_symbol(sym(f)));
  return TA_rule(std::move(s), std::vector<Nat>(args.begin(), args.end()), Nat(target));
}
inline Tuple_reg treg(std::vector<int> fin, std::vector<Ta_rule<Nat, List_symbol>> rs) {
  return make_reg(
      nats(std::move(fin)),
      TA(FSet<Ta_rule<Nat, List_symbol>>::from_list(std::move(rs)), FSet<std::pair<Nat, Nat>>()));
}

// Every term up to a depth over a brute-force signature.
inline std::vector<Tm<Symbol>> small_terms(const Brute_signature& sig, int depth) {
  return terms_up_to(sig, depth);
}

} // namespace quorlin::zep::test
