// Builders of new rules (rules over pairs of terms, rules of a state that accepts every term
// over a signature) and rebuilders that read signatures.
#pragma once

#include "checker/automata/ta.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace quorlin::zep {

// ---- Pairing ------------------------------------------------------------------------------------

template <class X>
std::pair<Opt<X>, Opt<X>> just_left(const X& x) {
  return {Opt<X>(x), std::nullopt};
}
template <class Y>
std::pair<Opt<Y>, Opt<Y>> just_right(const Y& y) {
  return {std::nullopt, Opt<Y>(y)};
}

// zip_pad(xs, ys): position by position, the shorter list padded with Nothing.
template <class X, class Y>
std::vector<std::pair<Opt<X>, Opt<Y>>> zip_pad(const std::vector<X>& xs, const std::vector<Y>& ys) {
  std::vector<std::pair<Opt<X>, Opt<Y>>> out;
  const std::size_t n = std::max(xs.size(), ys.size());
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    out.emplace_back(i < xs.size() ? Opt<X>(xs[i]) : Opt<X>(),
                     i < ys.size() ? Opt<Y>(ys[i]) : Opt<Y>());
  return out;
}

// pair_rule((f(qs) -> q, g(ps) -> p)) = (Just f, Just g)(zip_pad(qs, ps)) -> (Just q, Just p); the
// arities need not agree.
template <class Q1, class F1, class Q2, class F2>
Ta_rule<std::pair<Opt<Q1>, Opt<Q2>>, std::pair<Opt<F1>, Opt<F2>>>
pair_rule(const Ta_rule<Q1, F1>& r1, const Ta_rule<Q2, F2>& r2) {
  return {{Opt<F1>(r1.sym), Opt<F2>(r2.sym)},
          zip_pad(r1.args, r2.args),
          {Opt<Q1>(r1.target), Opt<Q2>(r2.target)}};
}
template <class Q1, class F1, class Q2, class F2>
Ta_rule<std::pair<Opt<Q1>, Opt<Q2>>, std::pair<Opt<F1>, Opt<F2>>>
pair_rule(const std::pair<Ta_rule<Q1, F1>, Ta_rule<Q2, F2>>& rs) {
  return pair_rule(rs.first, rs.second);
}

// ---- Rules of a state that accepts everything -------------------------------------------------

// constant_state_rule(c)((f, n)) = f(c, ..., c) -> c with n arguments.
template <class Q, class F>
Ta_rule<Q, F> constant_state_rule(const Q& c, const std::pair<F, Nat>& entry) {
  return Ta_rule<Q, F>{entry.first, std::vector<Q>(entry.second.to_size(), c), c};
}
template <class Q>
auto constant_state_rule(const Q& c) {
  return [c](const auto& entry) { return constant_state_rule(c, entry); };
}

// diagonal_signature_entry((f, n)) = ((Just f, Just f), n).
template <class F>
std::pair<Pair_sym<F>, Nat> diagonal_signature_entry(const std::pair<F, Nat>& entry) {
  return {Pair_sym<F>{entry.first, entry.first}, entry.second};
}

// ---- Rebuilders ---------------------------------------------------------------------------------

// rule_signature_entry(f(qs) -> q) = (f, length of qs).
template <class Q, class F>
std::pair<F, Nat> rule_signature_entry(const Ta_rule<Q, F>& r) {
  return {r.sym, Nat(r.args.size())};
}

// The signature a rule set uses.
template <class Q, class F>
FSet<std::pair<F, Nat>> rule_signature(const FSet<Ta_rule<Q, F>>& rules) {
  return image([](const Ta_rule<Q, F>& r) { return rule_signature_entry(r); }, rules);
}

} // namespace quorlin::zep
