// The checks of the nine inferences: each tests the step's premises and stated formula, then
// hands the step to the dense replay or to the plain one (`Check_options::reference_constructions`)
// to build its automaton.
#include "checker/certificate/inferences.hpp"
#include "checker/certificate/dense_conjunction.hpp"
#include "checker/certificate/dense_projection.hpp"
#include "checker/certificate/dense_relations.hpp"
#include "checker/certificate/dense_replay.hpp"
#include "checker/certificate/formula_forms.hpp"
#include "checker/certificate/plain_replay.hpp"
#include "checker/certificate/track_automata.hpp"

namespace quorlin::zep {

namespace {

// The premise rule: p < k; then the result at position p.
const Step_result* premise(const Nat& k, const Nat& p, const Results& results) {
  // Only earlier steps may be premises, which rules out a step resting on itself. As check_step
  // passes the number of results as k, this test also keeps the index in range.
  if (!(p < k)) return nullptr;
  return &results[p.to_size()];
}

// The premises of a list inference, after the index test of every entry in order.
std::optional<Premise_steps> premises(const Nat& k, const std::vector<Nat>& ps,
                                      const Results& results) {
  Premise_steps out;
  out.reserve(ps.size());
  for (const Nat& p : ps) {
    // The pointers refer into results and stay usable while the step is checked, because
    // check_step appends the new result only afterwards.
    const Step_result* r = premise(k, p, results);
    if (!r) return std::nullopt;
    out.push_back(r);
  }
  return out;
}

// stated is FAnd (or FOr) of the premises' formulas, in the order of ps.
bool states_list_of(const Formula& stated, Formula_alt alt, const Premise_steps& ps) {
  if (stated.alt() != alt) return false;
  const auto list = stated.list();
  // Equal lengths are required before the loop, which reads the stated formula's children by the
  // premises' indices. Order and repetitions count: a, b does not match premises b, a.
  if (list.size() != ps.size()) return false;
  for (std::size_t i = 0; i < ps.size(); ++i)
    if (!detail::expr_equal(stated.node().kid(i).get(), &ps[i]->step_formula.node())) return false;
  return true;
}

// The premise of a one-premise inference whose stated formula is `alt` of the premise's.
const Step_result* wrapped_premise(const Nat& k, const Nat& p, const Results& results,
                                   const Formula& stated, Formula_alt alt) {
  const Step_result* pr = premise(k, p, results);
  if (!pr) return nullptr;
  // The form is tested before body() is read, since only a one-child formula of the wanted kind
  // has the body meant here.
  if (stated.alt() != alt || !(stated.body() == pr->step_formula)) return nullptr;
  return pr;
}

} // namespace

// ---- IRR1, IRR2 -------------------------------------------------------------------------------

Check_result check_irr1(Check_env& env, const Nat&, const Formula& stated, const Rr1_rel& s,
                        const Nat& x) {
  // The form is tested first because rr1() and var() are meaningful only for this kind of atom.
  // The relation and variable are given both in the inference and in the stated formula, and the
  // two must agree.
  if (stated.alt() != Formula_alt::FRR1) return std::nullopt;
  if (!equal_rr1_rel(stated.rr1(), s)) return std::nullopt;
  if (!(stated.var() == x)) return std::nullopt;
  return env.fast_replay() ? dense_irr1(env, stated, s, x) : plain_irr1(env, stated, s, x);
}

Check_result check_irr2(Check_env& env, const Nat&, const Formula& stated, const Rr2_rel& r,
                        const Nat& x, const Nat& y) {
  if (stated.alt() != Formula_alt::FRR2) return std::nullopt;
  if (!equal_rr2_rel(stated.rr2(), r)) return std::nullopt;
  // Each variable is compared in its own place: a formula stated over variables 0 and 1 is refused
  // for an inference that gives 1 and 0.
  if (!(stated.var1() == x)) return std::nullopt;
  if (!(stated.var2() == y)) return std::nullopt;
  return env.fast_replay() ? dense_irr2(env, stated, r, x, y) : plain_irr2(env, stated, r, x, y);
}

// ---- IAnd, IOr --------------------------------------------------------------------------------

Check_result check_iand(Check_env& env, const Nat& k, const Formula& stated,
                        const std::vector<Nat>& ps, const Results& results) {
  auto prem = premises(k, ps, results);
  if (!prem) return std::nullopt;
  if (!states_list_of(stated, Formula_alt::FAnd, *prem)) return std::nullopt;
  // With no premises there is no automaton to combine, so the result comes from the environment
  // and both constructions below receive at least one premise.
  if (prem->empty()) return Step_result{stated, env.zero_track_result()};
  return env.fast_replay() ? dense_iand(env, stated, *prem) : plain_iand(env, stated, *prem);
}

Check_result check_ior(Check_env& env, const Nat& k, const Formula& stated,
                       const std::vector<Nat>& ps, const Results& results) {
  auto prem = premises(k, ps, results);
  if (!prem) return std::nullopt;
  if (!states_list_of(stated, Formula_alt::FOr, *prem)) return std::nullopt;
  // The empty disjunction is likewise settled here, from a step built over no variables, before
  // either construction is chosen.
  if (prem->empty()) return built_step(stated, {}, empty_tuple_reg());
  return env.fast_replay() ? dense_ior(env, stated, *prem) : plain_ior(env, stated, *prem);
}

// ---- INot, IExists ----------------------------------------------------------------------------

Check_result check_inot(Check_env& env, const Nat& k, const Formula& stated, const Nat& p,
                        const Results& results) {
  const Step_result* pr = wrapped_premise(k, p, results, stated, Formula_alt::FNot);
  // A failed premise index and a stated formula that is not the negation of the premise's are
  // refused alike, before any automaton is built.
  if (!pr) return std::nullopt;
  return env.fast_replay() ? dense_inot(env, stated, pr->tracked)
                           : plain_inot(env, stated, pr->tracked);
}

Check_result check_iexists(Check_env& env, const Nat& k, const Formula& stated, const Nat& p,
                           const Results& results) {
  const Step_result* pr = wrapped_premise(k, p, results, stated, Formula_alt::FExists);
  if (!pr) return std::nullopt;
  // A closed premise stands for the same truth value without its quantifier.
  if (pr->track_vars().empty()) return Step_result{stated, pr->tracked};
  return env.fast_replay() ? dense_iexists(env, stated, pr->tracked)
                           : plain_iexists(env, stated, pr->tracked);
}

// ---- INNFPlus, IRename, IRepl -----------------------------------------------------------------

Check_result check_innfplus(const Nat& k, const Formula& stated, const Nat& p,
                            const Results& results) {
  const Step_result* pr = premise(k, p, results);
  if (!pr) return std::nullopt;
  // Both formulas are normalised in full and compared as values. FAnd of q, p and FAnd of p, q
  // sort to the same list, and a doubly negated formula has the normal form of the formula itself.
  const Form_list_aci mine = formula_normal_form(stated);
  const Form_list_aci theirs = formula_normal_form(pr->step_formula);
  if (!equal_form_list_aci(mine, theirs)) return std::nullopt;
  // No automaton is built: the premise's tracked result is carried over and only the formula
  // attached to it changes.
  return Step_result{stated, pr->tracked};
}

Check_result check_irename(const Nat&, const Formula&, const Nat&, const std::vector<Nat>&,
                           const Results&) {
  return std::nullopt;
}

Check_result check_irepl(const Nat&, const Formula&, Equivalence, const std::vector<Nat>&,
                         const Nat&, const Results&) {
  return std::nullopt;
}

// ---- Step loop -------------------------------------------------------------------------------

std::optional<Results> check_step(Check_env& env, std::optional<Results> results,
                                  const Step& step) {
  // A failure is passed through, so once a step has been refused each later call returns at once
  // without checking its own step.
  if (!results) return std::nullopt;
  const Nat k(results->size());
  // A step must carry its own position, counted from zero: with two results present only a step
  // numbered 2 is accepted. This ties the premise numbers to the positions in results.
  if (!(step.first == k)) return std::nullopt;
  const Inference& inf = step.second.first;
  const Formula& stated = step.second.second.first;
  // Starts empty, and each inference leaves it empty when it refuses the step, so the one test
  // after the switch covers all cases.
  Check_result r;
  switch (inf.alt) {
  case Inference_alt::IRR1:
    r = check_irr1(env, k, stated, inf.rr1, inf.var());
    break;
  case Inference_alt::IRR2:
    r = check_irr2(env, k, stated, inf.rr2, inf.var1(), inf.var2());
    break;
  case Inference_alt::IAnd:
    r = check_iand(env, k, stated, inf.premises(), *results);
    break;
  case Inference_alt::IOr:
    r = check_ior(env, k, stated, inf.premises(), *results);
    break;
  case Inference_alt::INot:
    r = check_inot(env, k, stated, inf.premise(), *results);
    break;
  case Inference_alt::IExists:
    r = check_iexists(env, k, stated, inf.premise(), *results);
    break;
  case Inference_alt::IRename:
    r = check_irename(k, stated, inf.premise(), inf.numbers(), *results);
    break;
  case Inference_alt::INNFPlus:
    r = check_innfplus(k, stated, inf.premise(), *results);
    break;
  case Inference_alt::IRepl:
    r = check_irepl(k, stated, inf.equivalence, inf.numbers(), inf.premise(), *results);
    break;
  }
  if (!r) return std::nullopt;
  // Appending may move the stored results, so it has to wait until the check has finished with its
  // premise pointers.
  results->push_back(std::move(*r));
  return results;
}

} // namespace quorlin::zep
