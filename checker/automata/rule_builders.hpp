// Builders of new rules (rules over pairs of terms, rules of a state that accepts every term
// over a signature, marked-position rules) and rebuilders that project tracks, strip optional
// layers and read signatures.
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

// marked_position_rules(f(q0..q(n-1)) -> q): for each position i, the rule whose argument i is
// tagged Inr, the other arguments Inl, and the target Inr. A constant rule gives no rule.
template <class Q, class F>
FSet<Ta_rule<Sum<Q, Q>, F>> marked_position_rules(const Ta_rule<Q, F>& r) {
  using S = Sum<Q, Q>;
  std::vector<Ta_rule<S, F>> out;
  const std::size_t n = r.args.size();
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<S> args;
    args.reserve(n);
    for (std::size_t j = 0; j < n; ++j)
      args.push_back(j == i ? S::Inr(r.args[j]) : S::Inl(r.args[j]));
    out.push_back(Ta_rule<S, F>{r.sym, std::move(args), S::Inr(r.target)});
  }
  return FSet<Ta_rule<S, F>>::from_list(std::move(out));
}

// with_nothing(x) = (x, Nothing).
template <class X, class Y = X>
std::pair<X, Opt<Y>> with_nothing(const X& x) {
  return {x, std::nullopt};
}

// union_sorted_lists(items): the ascending merge, without repeats, of the lists item.second.first.
template <class Item>
std::vector<Nat> union_sorted_lists(const std::vector<Item>& items) {
  std::vector<Nat> acc;
  for (const Item& it : items) {
    const std::vector<Nat>& xs = it.second.first;
    std::vector<Nat> merged;
    merged.reserve(acc.size() + xs.size());
    std::size_t i = 0, j = 0;
    while (i < acc.size() && j < xs.size()) {
      if (acc[i] < xs[j])
        merged.push_back(acc[i++]);
      else if (xs[j] < acc[i])
        merged.push_back(xs[j++]);
      else {
        merged.push_back(acc[i++]);
        ++j;
      }
    }
    merged.insert(merged.end(), acc.begin() + static_cast<std::ptrdiff_t>(i), acc.end());
    merged.insert(merged.end(), xs.begin() + static_cast<std::ptrdiff_t>(j), xs.end());
    acc = std::move(merged);
  }
  return acc;
}

// ---- Rebuilders ---------------------------------------------------------------------------------

// drop_first_track_rule: the list symbol without its first track, Nothing when no remaining track
// is present.
template <class Q, class F>
Ta_rule<Q, Opt<List_sym<F>>> drop_first_track_rule(const Ta_rule<Q, List_sym<F>>& r) {
  Opt<List_sym<F>> sym;
  if (r.sym.size() > 1) {
    List_sym<F> rest(r.sym.begin() + 1, r.sym.end());
    for (const auto& s : rest)
      if (s) {
        sym = std::move(rest);
        break;
      }
  }
  return Ta_rule<Q, Opt<List_sym<F>>>{std::move(sym), r.args, r.target};
}

// unwrap_option_rule(Just f(qs) -> Just q) = f(the present states of qs, in order) -> q. An
// absent symbol or target is an impossible case: fatal error "function the".
template <class Q, class F>
Ta_rule<Q, F> unwrap_option_rule(const Ta_rule<Opt<Q>, Opt<F>>& r) {
  if (!r.sym) fatal("function the");
  std::vector<Q> args;
  args.reserve(r.args.size());
  for (const auto& q : r.args)
    if (q) args.push_back(*q);
  if (!r.target) fatal("function the");
  return Ta_rule<Q, F>{*r.sym, std::move(args), *r.target};
}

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

template <class F>
bool has_positive_arity(const std::pair<F, Nat>& entry) {
  return !entry.second.is_zero();
}

// inl_inr_pair((a, b)) = (Inl a, Inr b) in Sum<A, B>.
template <class A, class B>
std::pair<Sum<A, B>, Sum<A, B>> inl_inr_pair(const std::pair<A, B>& x) {
  return {Sum<A, B>::Inl(x.first), Sum<A, B>::Inr(x.second)};
}

} // namespace quorlin::zep
