// What the product searches share on the value side: operands' rules in the dense form (their
// shapes, symbols kept in the value rule sets) and the keys under which rules of equal symbols
// and arities pair up, in either direction of the search.
#pragma once

#include "base/work_budget.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/pair_numbers.hpp"
#include "checker/automata/ta.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace automata_detail {

using Pair_numbers = dense::Pair_numbers;

// Match keys of two rule sets, for `dense::Equal_keys` and `dense::Bottom_up_search`: rules of
// equal symbols and arities share a key below `count`; a rule of A whose symbol and arity B has
// no rule with gets kNone.
struct Rule_keys {
  std::vector<std::uint32_t> a, b;
  std::size_t count = 0;
};

template <class QA, class QB, class F>
Rule_keys equal_symbol_keys(const FSet<Ta_rule<QA, F>>& rules_a,
                            const FSet<Ta_rule<QB, F>>& rules_b) {
  const auto& as = rules_a.elements();
  const auto& bs = rules_b.elements();
  const Compare<F> cf{};
  // B's symbol runs (the rules are ordered by symbol first), each keyed with an arity.
  std::vector<std::uint32_t> run_first; // first rule of each run of B
  dense::Pair_ids ids;
  Rule_keys keys;
  keys.b.resize(bs.size());
  for (std::size_t r = 0; r < bs.size(); ++r) {
    if (r == 0 || cf(bs[r - 1].sym, bs[r].sym) != Ordera::Eqa)
      run_first.push_back(static_cast<std::uint32_t>(r));
    const auto run = static_cast<std::uint32_t>(run_first.size() - 1);
    keys.b[r] = ids.insert(run, static_cast<std::uint32_t>(bs[r].args.size())).first;
  }
  keys.a.assign(as.size(), dense::kNone);
  std::uint32_t run = dense::kNone; // B's run with the symbol of A's rule r
  for (std::size_t r = 0; r < as.size(); ++r) {
    if (r == 0 || cf(as[r - 1].sym, as[r].sym) != Ordera::Eqa) {
      auto it = std::lower_bound(
          run_first.begin(), run_first.end(), as[r].sym,
          [&](std::uint32_t b, const F& f) { return cf(bs[b].sym, f) == Ordera::Lt; });
      run = it != run_first.end() && cf(bs[*it].sym, as[r].sym) == Ordera::Eqa
                ? static_cast<std::uint32_t>(it - run_first.begin())
                : dense::kNone;
    }
    if (run != dense::kNone)
      keys.a[r] = ids.find(run, static_cast<std::uint32_t>(as[r].args.size()));
  }
  keys.count = ids.size();
  charge_work(as.size() + bs.size());
  return keys;
}

// Each state's epsilon predecessors.
inline dense::Lists epsilon_back(std::size_t n, const std::vector<dense::Epsilon>& eps) {
  return dense::Lists::build(n, [&eps](const auto& add) {
    for (const auto& [p, q] : eps)
      add(q, p);
  });
}

} // namespace automata_detail

} // namespace quorlin::zep
