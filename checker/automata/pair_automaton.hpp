// The pair-automaton builder: from the two automata (a, b) of a ground tree transducer, which share
// one numbering of states, the automaton over pairs of terms that runs a on the first term and b
// on the second and accepts when both runs end in the same state.
//
// Every rule of a is paired with every rule of b (their arities need not agree), so the rule set
// is quadratic by nature; the pairs are produced block by block in the order of the result set.
#pragma once

#include "checker/automata/combine.hpp"
#include "checker/automata/rule_builders.hpp"
#include "checker/automata/rule_relabel.hpp"
#include "checker/automata/ta.hpp"

#include <utility>
#include <vector>

namespace quorlin::zep {

template <class Q, class F>
using Pair_reg = Reg<Opt_pair_state<Q>, Pair_sym<F>>;
template <class Q, class F>
using Pair_ta = Ta<Opt_pair_state<Q>, Pair_sym<F>>;

// The worker: the rules and epsilon pairs of the pair automaton of a and b, no final states.
template <class Q, class F>
Pair_ta<Q, F> pair_ta(const Ta<Q, F>& a, const Ta<Q, F>& b) {
  using S = Opt_pair_state<Q>;
  using R = Ta_rule<S, Pair_sym<F>>;
  std::vector<R> rules;
  rules.reserve(a.rules.size() + b.rules.size() + a.rules.size() * b.rules.size());
  for (const auto& r : a.rules.elements())
    rules.push_back(left_track_rule(r));
  for (const auto& r : b.rules.elements())
    rules.push_back(right_track_rule(r));
  for (const auto& ra : a.rules.elements())
    for (const auto& rb : b.rules.elements())
      rules.push_back(pair_rule(ra, rb));
  const FSet<Q> sa = ta_states(a);
  const FSet<Q> sb = ta_states(b);
  std::vector<std::pair<S, S>> eps;
  for (const auto& e : a.eps.elements()) {
    eps.push_back(product_eps_left_just(e, Opt<Q>()));
    for (const Q& y : sb.elements())
      eps.push_back(product_eps_left_just(e, Opt<Q>(y)));
  }
  for (const auto& e : b.eps.elements()) {
    eps.push_back(swap_state_pairs(product_eps_left_just(e, Opt<Q>())));
    for (const Q& x : sa.elements())
      eps.push_back(swap_state_pairs(product_eps_left_just(e, Opt<Q>(x))));
  }
  return Pair_ta<Q, F>{FSet<R>::from_list(std::move(rules)),
                       FSet<std::pair<S, S>>::from_list(std::move(eps))};
}

// build_ta_from_images((a, b)): the pair automaton with the final states (Just q, Just q) for every
// state q of a or b.
template <class Q, class F>
Pair_reg<Q, F> build_ta_from_images(const std::pair<Ta<Q, F>, Ta<Q, F>>& gtt) {
  const auto& [a, b] = gtt;
  std::vector<Opt_pair_state<Q>> fin;
  const FSet<Q> states = sup_set(ta_states(a), ta_states(b));
  for (const Q& q : states.elements())
    fin.emplace_back(Opt<Q>(q), Opt<Q>(q));
  return Pair_reg<Q, F>{FSet<Opt_pair_state<Q>>::from_sorted_unique(std::move(fin)), pair_ta(a, b)};
}
// The same as two results: the final states and the automaton.
template <class Q, class F>
std::pair<FSet<Opt_pair_state<Q>>, Pair_ta<Q, F>>
build_ta_from_images_parts(const std::pair<Ta<Q, F>, Ta<Q, F>>& gtt) {
  Pair_reg<Q, F> r = build_ta_from_images(gtt);
  return {r.fin, r.ta};
}

} // namespace quorlin::zep
