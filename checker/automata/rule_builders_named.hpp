// Named operations the checker does not call, kept for tests and callers that want them by name.
#pragma once

#include "checker/automata/rule_builders.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace quorlin::zep {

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
