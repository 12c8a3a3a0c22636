// Relabelling of rules and epsilon pairs (states tagged, wrapped or renumbered; symbols converted
// between the plain, pair and list forms) and the state map over whole automata.
//
// Each instance is a function of one rule or one epsilon pair; applied to a set with `image`, it
// yields a set, so elements that become equal occur once.
#pragma once

#include "checker/automata/combine.hpp"
#include "checker/automata/ta.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace quorlin::zep {

// relabel_ta_rule(h, g, f(q1..qn) -> q) = h(f)(g(q1)..g(qn)) -> g(q).
template <class H, class G, class Q, class F>
auto relabel_ta_rule(const H& h, const G& g, const Ta_rule<Q, F>& r) {
  using Q2 = std::decay_t<std::invoke_result_t<const G&, const Q&>>;
  using F2 = std::decay_t<std::invoke_result_t<const H&, const F&>>;
  std::vector<Q2> args;
  args.reserve(r.args.size());
  for (const Q& q : r.args)
    args.push_back(g(q));
  return Ta_rule<Q2, F2>{h(r.sym), std::move(args), g(r.target)};
}

// relabel_state_pair(g, (p, q)) = (g(p), g(q)).
template <class G, class Q>
auto relabel_state_pair(const G& g, const std::pair<Q, Q>& e) {
  using Q2 = std::decay_t<std::invoke_result_t<const G&, const Q&>>;
  return std::pair<Q2, Q2>(g(e.first), g(e.second));
}

// swap_pair((a, b)) = (b, a).
template <class A, class B>
std::pair<B, A> swap_pair(const std::pair<A, B>& x) {
  return {x.second, x.first};
}

inline constexpr auto symbol_identity = [](const auto& f) { return f; };

// map_ta(g, A): every state of every rule and epsilon pair mapped by g; final states are not
// part of an automaton and are not touched.
template <class G, class Q, class F>
auto map_ta(const G& g, const Ta<Q, F>& a) {
  using Q2 = std::decay_t<std::invoke_result_t<const G&, const Q&>>;
  std::vector<Ta_rule<Q2, F>> rules;
  rules.reserve(a.rules.size());
  for (const auto& r : a.rules.elements())
    rules.push_back(relabel_ta_rule(symbol_identity, g, r));
  std::vector<std::pair<Q2, Q2>> eps;
  eps.reserve(a.eps.size());
  for (const auto& e : a.eps.elements())
    eps.push_back(relabel_state_pair(g, e));
  return Ta<Q2, F>{FSet<Ta_rule<Q2, F>>::from_list(std::move(rules)),
                   FSet<std::pair<Q2, Q2>>::from_list(std::move(eps))};
}

// ---- State tagging ------------------------------------------------------------------------------

// swap_state_pairs(((p1, p2), (q1, q2))) = ((p2, p1), (q2, q1)).
template <class A, class B>
std::pair<std::pair<B, A>, std::pair<B, A>>
swap_state_pairs(const std::pair<std::pair<A, B>, std::pair<A, B>>& e) {
  return {swap_pair(e.first), swap_pair(e.second)};
}

// ---- Symbol conversion --------------------------------------------------------------------------

// pad_tracks_2_1_rule / pad_tracks_1_2_rule: a pair of optional list symbols becomes one list
// symbol of three tracks (two tracks then one, or one then two).
template <class Q, class F>
Ta_rule<Q, List_sym<F>>
pad_tracks_2_1_rule(const Ta_rule<Q, std::pair<Opt<List_sym<F>>, Opt<List_sym<F>>>>& r) {
  return Ta_rule<Q, List_sym<F>>{pad_symbol_lists(Nat(2), Nat(1), r.sym), r.args, r.target};
}
template <class Q, class F>
Ta_rule<Q, List_sym<F>>
pad_tracks_1_2_rule(const Ta_rule<Q, std::pair<Opt<List_sym<F>>, Opt<List_sym<F>>>>& r) {
  return Ta_rule<Q, List_sym<F>>{pad_symbol_lists(Nat(1), Nat(2), r.sym), r.args, r.target};
}

// left_track_rule: f(q1..qn) -> q becomes (Just f, Nothing)((Just q1, Nothing)..) -> (Just q,
// Nothing); right_track_rule likewise on the second side.
template <class Q, class F>
Ta_rule<std::pair<Opt<Q>, Opt<Q>>, Pair_sym<F>> left_track_rule(const Ta_rule<Q, F>& r) {
  return relabel_ta_rule(
      [](const F& f) {
        return Pair_sym<F>{Opt<F>(f), std::nullopt};
      },
      [](const Q& q) {
        return std::pair<Opt<Q>, Opt<Q>>{Opt<Q>(q), std::nullopt};
      },
      r);
}
template <class Q, class F>
Ta_rule<std::pair<Opt<Q>, Opt<Q>>, Pair_sym<F>> right_track_rule(const Ta_rule<Q, F>& r) {
  return relabel_ta_rule(
      [](const F& f) {
        return Pair_sym<F>{std::nullopt, Opt<F>(f)};
      },
      [](const Q& q) {
        return std::pair<Opt<Q>, Opt<Q>>{std::nullopt, Opt<Q>(q)};
      },
      r);
}

} // namespace quorlin::zep
