// Named operations the checker does not call, kept for tests and callers that want them by name.
#pragma once

#include "checker/automata/rule_relabel.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace quorlin::zep {

// ---- State tagging ------------------------------------------------------------------------------

// inl_rule<B>: every state q becomes Inl q in Sum<Q, B>.
template <class B, class Q, class F>
Ta_rule<Sum<Q, B>, F> inl_rule(const Ta_rule<Q, F>& r) {
  return relabel_ta_rule(
      symbol_identity, [](const Q& q) { return Sum<Q, B>::Inl(q); }, r);
}
// inr_rule<A>: every state q becomes Inr q in Sum<A, Q>.
template <class A, class Q, class F>
Ta_rule<Sum<A, Q>, F> inr_rule(const Ta_rule<Q, F>& r) {
  return relabel_ta_rule(
      symbol_identity, [](const Q& q) { return Sum<A, Q>::Inr(q); }, r);
}
// just_rule: every state q becomes Just q.
template <class Q, class F>
Ta_rule<Opt<Q>, F> just_rule(const Ta_rule<Q, F>& r) {
  return relabel_ta_rule(
      symbol_identity, [](const Q& q) { return Opt<Q>(q); }, r);
}

template <class B, class Q>
std::pair<Sum<Q, B>, Sum<Q, B>> inl_pair(const std::pair<Q, Q>& e) {
  return {Sum<Q, B>::Inl(e.first), Sum<Q, B>::Inl(e.second)};
}
template <class A, class Q>
std::pair<Sum<A, Q>, Sum<A, Q>> inr_pair(const std::pair<Q, Q>& e) {
  return {Sum<A, Q>::Inr(e.first), Sum<A, Q>::Inr(e.second)};
}
template <class Q>
std::pair<Opt<Q>, Opt<Q>> just_pair(const std::pair<Q, Q>& e) {
  return {Opt<Q>(e.first), Opt<Q>(e.second)};
}
// ---- Symbol conversion --------------------------------------------------------------------------

// fst_symbol_rule / snd_symbol_rule: a pair symbol (a, b) becomes a / b.
template <class Q, class A, class B>
Ta_rule<Q, A> fst_symbol_rule(const Ta_rule<Q, std::pair<A, B>>& r) {
  return Ta_rule<Q, A>{r.sym.first, r.args, r.target};
}
template <class Q, class A, class B>
Ta_rule<Q, B> snd_symbol_rule(const Ta_rule<Q, std::pair<A, B>>& r) {
  return Ta_rule<Q, B>{r.sym.second, r.args, r.target};
}
// swap_symbol_rule: (a, b) becomes (b, a).
template <class Q, class A, class B>
Ta_rule<Q, std::pair<B, A>> swap_symbol_rule(const Ta_rule<Q, std::pair<A, B>>& r) {
  return Ta_rule<Q, std::pair<B, A>>{swap_pair(r.sym), r.args, r.target};
}
// pair_symbol_to_list_rule: (a, b) becomes [a, b]; the swapped form gives [b, a].
template <class Q, class A>
Ta_rule<Q, std::vector<A>> pair_symbol_to_list_rule(const Ta_rule<Q, std::pair<A, A>>& r) {
  return Ta_rule<Q, std::vector<A>>{{r.sym.first, r.sym.second}, r.args, r.target};
}
template <class Q, class A>
Ta_rule<Q, std::vector<A>> pair_symbol_to_swapped_list_rule(const Ta_rule<Q, std::pair<A, A>>& r) {
  return Ta_rule<Q, std::vector<A>>{{r.sym.second, r.sym.first}, r.args, r.target};
}

namespace automata_detail {
// Entry i of a list symbol; a shorter list is an impossible case: fatal error "function nth".
template <class A>
const A& nth_track(const std::vector<A>& s, std::size_t i) {
  if (i >= s.size()) fatal("function nth");
  return s[i];
}
} // namespace automata_detail

// list_symbol_to_pair_rule: the list symbol s becomes (s0, s1).
template <class Q, class A>
Ta_rule<Q, std::pair<A, A>> list_symbol_to_pair_rule(const Ta_rule<Q, std::vector<A>>& r) {
  const A& s0 = automata_detail::nth_track(r.sym, 0);
  const A& s1 = automata_detail::nth_track(r.sym, 1);
  return Ta_rule<Q, std::pair<A, A>>{{s0, s1}, r.args, r.target};
}
// swap_first_tracks_rule: [s0, s1, s2, ...] becomes [s1, s0, s2] (later entries dropped).
template <class Q, class A>
Ta_rule<Q, std::vector<A>> swap_first_tracks_rule(const Ta_rule<Q, std::vector<A>>& r) {
  const A& s0 = automata_detail::nth_track(r.sym, 0);
  const A& s1 = automata_detail::nth_track(r.sym, 1);
  const A& s2 = automata_detail::nth_track(r.sym, 2);
  return Ta_rule<Q, std::vector<A>>{{s1, s0, s2}, r.args, r.target};
}
// single_track_rule: the plain symbol f becomes the one-track list [Just f].
template <class Q, class F>
Ta_rule<Q, List_sym<F>> single_track_rule(const Ta_rule<Q, F>& r) {
  return Ta_rule<Q, List_sym<F>>{List_sym<F>{Opt<F>(r.sym)}, r.args, r.target};
}
// diagonal_symbol_rule: f becomes (Just f, Just f).
template <class Q, class F>
Ta_rule<Q, Pair_sym<F>> diagonal_symbol_rule(const Ta_rule<Q, F>& r) {
  return Ta_rule<Q, Pair_sym<F>>{Pair_sym<F>{r.sym, r.sym}, r.args, r.target};
}
} // namespace quorlin::zep
