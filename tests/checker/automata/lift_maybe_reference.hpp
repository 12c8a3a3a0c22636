// The pair automaton of two regular sets: it reads two terms overlaid position by position and
// accepts the pairs (s, t) with s accepted by the first set and t by the second. The literal
// composition (t/relations/composition_reference.hpp) builds on it; the checker does not.
//
// States are pairs (optional state of the first, optional state of the second) and symbols pairs
// of optional symbols; a half is absent where its term has no node. Every state of the result has
// at least one present half, and a state carries one pattern of present halves: (present, absent)
// only for subterms of the first term alone, (absent, present) only for the second alone.
#pragma once

#include "checker/automata/rule_builders.hpp"
#include "checker/automata/ta.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep {

template <class A, class B, class S, class T>
using Lifted_reg = Reg<std::pair<Opt<A>, Opt<B>>, std::pair<Opt<S>, Opt<T>>>;

// lift_ta_maybe(A, B): A supplies the first half of every state and symbol, B the second.
template <class A, class B, class S, class T>
Lifted_reg<A, B, S, T> lift_ta_maybe(const Reg<A, S>& ra, const Reg<B, T>& rb) {
  using State = std::pair<Opt<A>, Opt<B>>;
  using Sym = std::pair<Opt<S>, Opt<T>>;
  using Rule = Ta_rule<State, Sym>;
  const auto& rules_a = ra.ta.rules.elements();
  const auto& rules_b = rb.ta.rules.elements();

  std::vector<Rule> rules;
  rules.reserve(rules_a.size() * rules_b.size() + rules_a.size() + rules_b.size());
  // Every rule of A with every rule of B: the argument lists are overlaid, the longer one
  // continuing alone; the arities need not agree.
  for (const auto& x : rules_a)
    for (const auto& y : rules_b)
      rules.push_back(pair_rule(x, y));
  // Each automaton alone, for the subterms only its term has.
  for (const auto& x : rules_a) {
    std::vector<State> args;
    args.reserve(x.args.size());
    for (const A& q : x.args)
      args.emplace_back(q, std::nullopt);
    rules.push_back(
        TA_rule(Sym(x.sym, std::nullopt), std::move(args), State(x.target, std::nullopt)));
  }
  for (const auto& y : rules_b) {
    std::vector<State> args;
    args.reserve(y.args.size());
    for (const B& q : y.args)
      args.emplace_back(std::nullopt, q);
    rules.push_back(
        TA_rule(Sym(std::nullopt, y.sym), std::move(args), State(std::nullopt, y.target)));
  }

  // An epsilon move of one automaton applies whatever the other half holds, absent included.
  std::vector<Opt<A>> halves_a{std::nullopt};
  for (const A& q : ta_states(ra.ta))
    halves_a.emplace_back(q);
  std::vector<Opt<B>> halves_b{std::nullopt};
  for (const B& q : ta_states(rb.ta))
    halves_b.emplace_back(q);
  std::vector<std::pair<State, State>> eps;
  eps.reserve(ra.ta.eps.size() * halves_b.size() + rb.ta.eps.size() * halves_a.size());
  for (const auto& [p, q] : ra.ta.eps.elements())
    for (const Opt<B>& y : halves_b)
      eps.emplace_back(State(p, y), State(q, y));
  for (const auto& [p, q] : rb.ta.eps.elements())
    for (const Opt<A>& x : halves_a)
      eps.emplace_back(State(x, p), State(x, q));

  std::vector<State> fin;
  fin.reserve(ra.fin.size() * rb.fin.size());
  for (const A& p : ra.fin.elements())
    for (const B& q : rb.fin.elements())
      fin.emplace_back(p, q);

  return make_reg(FSet<State>::from_list(std::move(fin)),
                  TA(FSet<Rule>::from_list(std::move(rules)),
                     FSet<std::pair<State, State>>::from_list(std::move(eps))));
}

} // namespace quorlin::zep
