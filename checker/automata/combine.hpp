// Building blocks of automata that read two automata at once: one rule of each combined into a
// rule over pairs of states, epsilon pairs lifted to pairs of states, and the joining of the
// track symbols of two relation automata.
#pragma once

#include "checker/automata/ta.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep {

// combine_rule_pair(r1, r2): f(qs) -> q and g(ps) -> p give g(zip(qs, ps)) -> (q, p) when the
// symbols are equal and the argument lists have the same length; otherwise nothing.
template <class Q1, class Q2, class F>
std::optional<Ta_rule<std::pair<Q1, Q2>, F>> combine_rule_pair(const Ta_rule<Q1, F>& r1,
                                                               const Ta_rule<Q2, F>& r2) {
  if (!(r1.sym == r2.sym)) return std::nullopt;
  if (r1.args.size() != r2.args.size()) return std::nullopt;
  std::vector<std::pair<Q1, Q2>> args;
  args.reserve(r1.args.size());
  for (std::size_t i = 0; i < r1.args.size(); ++i)
    args.emplace_back(r1.args[i], r2.args[i]);
  return Ta_rule<std::pair<Q1, Q2>, F>{r2.sym, std::move(args), {r1.target, r2.target}};
}
template <class Q1, class Q2, class F>
std::optional<Ta_rule<std::pair<Q1, Q2>, F>>
combine_rule_pair(const std::pair<Ta_rule<Q1, F>, Ta_rule<Q2, F>>& rs) {
  return combine_rule_pair(rs.first, rs.second);
}

// product_rules(pairs): the combined rules of the pairs that combine, in the order of the pairs.
template <class Q1, class Q2, class F>
std::vector<Ta_rule<std::pair<Q1, Q2>, F>>
product_rules(const std::vector<std::pair<Ta_rule<Q1, F>, Ta_rule<Q2, F>>>& pairs) {
  std::vector<Ta_rule<std::pair<Q1, Q2>, F>> out;
  for (const auto& rs : pairs)
    if (auto r = combine_rule_pair(rs)) out.push_back(std::move(*r));
  return out;
}

// pad_symbol_lists(n, m, x, y): x's list (or n absent entries) followed by y's (or m absent).
template <class F>
List_sym<F> pad_symbol_lists(const Nat& n, const Nat& m, const Opt<List_sym<F>>& x,
                             const Opt<List_sym<F>>& y) {
  List_sym<F> out;
  if (x)
    out = *x;
  else
    out.assign(n.to_size(), std::nullopt);
  if (y)
    out.insert(out.end(), y->begin(), y->end());
  else
    out.insert(out.end(), m.to_size(), std::nullopt);
  return out;
}
template <class F>
List_sym<F> pad_symbol_lists(const Nat& n, const Nat& m,
                             const std::pair<Opt<List_sym<F>>, Opt<List_sym<F>>>& xy) {
  return pad_symbol_lists(n, m, xy.first, xy.second);
}

// product_eps_left((x, y), b) = ((x, b), (y, b)): an epsilon pair of the first automaton.
template <class Q1, class Q2>
std::pair<std::pair<Q1, Q2>, std::pair<Q1, Q2>> product_eps_left(const std::pair<Q1, Q1>& e,
                                                                 const Q2& b) {
  return {{e.first, b}, {e.second, b}};
}
// product_eps_right((x, y), a) = ((a, x), (a, y)): an epsilon pair of the second automaton.
template <class Q1, class Q2>
std::pair<std::pair<Q1, Q2>, std::pair<Q1, Q2>> product_eps_right(const std::pair<Q2, Q2>& e,
                                                                  const Q1& a) {
  return {{a, e.first}, {a, e.second}};
}
// product_eps_left_just((x, y), b) = ((Just x, b), (Just y, b)).
template <class Q1, class Q2>
std::pair<std::pair<Opt<Q1>, Q2>, std::pair<Opt<Q1>, Q2>>
product_eps_left_just(const std::pair<Q1, Q1>& e, const Q2& b) {
  return {{Opt<Q1>(e.first), b}, {Opt<Q1>(e.second), b}};
}

} // namespace quorlin::zep
