// Context rules: carrying a marked subterm up through the argument positions of every symbol of
// a signature, and the regular set of the terms that hold a term of a given set strictly below
// their root. Only the literal step constructions (t/relations/literal_steps_reference.cpp)
// build on them; the checker's step automata add these rules on dense numbers.
//
// With a filler state a (unmarked subterms), an inner state b (the marked subterm) and a result
// state c, the rules f(a, ..., x, ..., a) -> c with x = b or x = c at one position make a term
// f(t1, ..., tn) reach c exactly when some ti reaches b or c and every other tj reaches a.
#pragma once

#include "checker/automata/ta.hpp"
#include "checker/values/small.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace quorlin::zep {

// A signature over the symbol type F: (symbol, arity) entries.
template <class F>
using Signature_of = FSet<std::pair<F, Nat>>;

// arg_position_rules(S, a, b, c): for every (f, n) of S and every position i < n, the rules
// f(a, ..., a, x, a, ..., a) -> c with x = c and with x = b at position i. Constants give none.
template <class Q, class F>
FSet<Ta_rule<Q, F>> arg_position_rules(const Signature_of<F>& sig, const Q& a, const Q& b,
                                       const Q& c) {
  std::vector<Ta_rule<Q, F>> rules;
  for (const auto& [f, arity] : sig.elements()) {
    const std::size_t n = arity.to_size();
    for (std::size_t i = 0; i < n; ++i)
      for (const Q* x : {&c, &b}) {
        std::vector<Q> args(n, a);
        args[i] = *x;
        rules.push_back(TA_rule(f, std::move(args), c));
      }
  }
  return FSet<Ta_rule<Q, F>>::from_list(std::move(rules));
}

// States of the context automaton: the given set's states under Inl, markers under Inr.
template <class Q>
using Context_state = Sum<Q, Cl_states>;

// inl_ta(S, R): the final states and the automaton of the terms over S that hold a term of R
// strictly below their root. R's automaton is kept under Inl; Inr Cl_state accepts the filler
// terms, Inr Tr_state the terms of R, and Inr Fin_state, the only final state, the result. When
// S has no symbol of positive arity there is no position below a root: both parts are empty.
template <class Q, class F>
std::pair<FSet<Context_state<Q>>, Ta<Context_state<Q>, F>> inl_ta(const Signature_of<F>& sig,
                                                                  const Reg<Q, F>& reg) {
  using S = Context_state<Q>;
  const bool has_positions =
      bex(sig, [](const std::pair<F, Nat>& entry) { return !entry.second.is_zero(); });
  if (!has_positions) return {FSet<S>(), Ta<S, F>{}};

  const S filler = S::Inr(Cl_state);
  const S inner = S::Inr(Tr_state);
  const S result = S::Inr(Fin_state);

  const FSet<Ta_rule<S, F>> marked = arg_position_rules<S, F>(sig, filler, inner, result);
  std::vector<Ta_rule<S, F>> rules(marked.begin(), marked.end());
  for (const auto& [f, arity] : sig.elements())
    rules.push_back(TA_rule(f, std::vector<S>(arity.to_size(), filler), filler));
  for (const auto& r : reg.ta.rules.elements()) {
    std::vector<S> args;
    args.reserve(r.args.size());
    for (const Q& q : r.args)
      args.push_back(S::Inl(q));
    rules.push_back(TA_rule(r.sym, std::move(args), S::Inl(r.target)));
  }

  std::vector<std::pair<S, S>> eps;
  // Only final states that R's automaton mentions lead to the inner state.
  for (const Q& q : inf_set(reg.fin, ta_states(reg.ta)))
    eps.emplace_back(S::Inl(q), inner);
  for (const auto& [p, q] : reg.ta.eps.elements())
    eps.emplace_back(S::Inl(p), S::Inl(q));
  // A term of R may also stand where the context expects a filler.
  eps.emplace_back(inner, filler);

  return {FSet<S>::singleton(result), TA(FSet<Ta_rule<S, F>>::from_list(std::move(rules)),
                                         FSet<std::pair<S, S>>::from_list(std::move(eps)))};
}

} // namespace quorlin::zep
