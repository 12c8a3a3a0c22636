// One-step epsilon elimination: every rule is copied to the states that its target leads to
// through a given relation, and the automaton's own epsilon pairs are dropped.
//
// The relation is followed exactly one step from each rule's target; no transitive closure is
// taken (a chain (p, q), (q, s) leads from p to s only when the relation holds (p, s) itself).
#pragma once

#include "base/pages.hpp"
#include "checker/automata/ta.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace quorlin::zep {

// Calls fn(i, j) for each run in[i .. j) of rules with one left-hand side (symbol and
// arguments). Rules ordered by symbol, then arguments, then target form such runs.
template <class Q, class F, class Fn>
void each_left_side_run(const std::vector<Ta_rule<Q, F>>& in, const Fn& fn) {
  const Compare<Q> cmp{};
  const Compare<F> cf{};
  auto same_lhs = [&](const Ta_rule<Q, F>& x, const Ta_rule<Q, F>& y) {
    return cf(x.sym, y.sym) == Ordera::Eqa &&
           quorlin::comparator_list_range(x.args.begin(), x.args.end(), y.args.begin(),
                                          y.args.end(), cmp) == Ordera::Eqa;
  };
  for (std::size_t i = 0; i < in.size();) {
    std::size_t j = i + 1;
    while (j < in.size() && same_lhs(in[i], in[j]))
      ++j;
    fn(i, j);
    i = j;
  }
}

// eps_free_ta(E, A): the rules f(qs) -> q' of A's rules f(qs) -> q, for q' = q and for every q'
// with (q, q') in E; no epsilon pairs. The epsilon pairs of A are not read.
template <class Q, class F>
Ta<Q, F> eps_free_ta(const FSet<std::pair<Q, Q>>& rel, const Ta<Q, F>& a) {
  const auto& pairs = rel.elements();
  if (pairs.empty()) return TA(a.rules, FSet<std::pair<Q, Q>>());
  const auto& in = a.rules.elements();
  const Compare<Q> cmp{};
  // The rules sharing a left-hand side form one run, and so do their copies in the result. Each
  // run's targets are gathered and sorted on their own, so the whole rule set is never sorted
  // again. The copies are listed first as (rule, target) and made in one exactly sized vector:
  // growing it moved every rule made so far (a closure of a chain of 1,000 constants makes
  // 500,000).
  std::vector<std::pair<const Ta_rule<Q, F>*, const Q*>> copies;
  copies.reserve(in.size());
  std::vector<const Q*> targets;
  each_left_side_run(in, [&](std::size_t i, std::size_t j) {
    targets.clear();
    for (std::size_t k = i; k < j; ++k) {
      const Q& t = in[k].target;
      targets.push_back(&t);
      // The pairs leaving t form one run of the sorted relation.
      auto it = std::partition_point(pairs.begin(), pairs.end(), [&](const std::pair<Q, Q>& e) {
        return cmp(e.first, t) == Ordera::Lt;
      });
      for (; it != pairs.end() && cmp(it->first, t) == Ordera::Eqa; ++it)
        targets.push_back(&it->second);
    }
    std::sort(targets.begin(), targets.end(),
              [&](const Q* x, const Q* y) { return cmp(*x, *y) == Ordera::Lt; });
    targets.erase(std::unique(targets.begin(), targets.end(),
                              [&](const Q* x, const Q* y) { return cmp(*x, *y) == Ordera::Eqa; }),
                  targets.end());
    for (const Q* t : targets)
      copies.emplace_back(&in[i], t);
  });
  std::vector<Ta_rule<Q, F>> rules;
  rules.reserve(copies.size());
  populate_large(rules.data(), copies.size() * sizeof(Ta_rule<Q, F>));
  for (const auto& [r, t] : copies)
    rules.push_back(TA_rule(r->sym, r->args, *t));
  return TA(FSet<Ta_rule<Q, F>>::from_sorted_unique(std::move(rules)), FSet<std::pair<Q, Q>>());
}

} // namespace quorlin::zep
