// The top-down half of the product search: the keys under which the shared product search pairs
// rules of equal symbols and arities, and marks the pairs a final pair is reached from. The
// bottom-up search of the product needs to enter no pair outside that set: such a pair is either
// never reached or trimmed away as useless.
#pragma once

#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/product_search.hpp"
#include "checker/automata/product_index.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace automata_detail {

// Both operands' rules by target, keyed by (symbol run, arity); a rule of A whose symbol and
// arity B has no rule with is left out.
template <class F>
std::pair<dense::Keyed_rules, dense::Keyed_rules>
equal_symbol_keys(const Dense_rules<F>& ra, std::size_t na, const Dense_rules<F>& rb,
                  std::size_t nb, const Symbol_runs& runs) {
  dense::Pair_ids ids;
  std::vector<std::uint32_t> kb(rb.size()), ka(ra.size(), dense::kNone);
  for (std::size_t r = 0; r < rb.size(); ++r)
    kb[r] = ids.insert(runs.b[r], rb.arity(r)).first;
  for (std::size_t r = 0; r < ra.size(); ++r)
    if (runs.a[r] != Symbol_runs::none) ka[r] = ids.find(runs.a[r], ra.arity(r));
  charge_work(ra.size() + rb.size());
  return {dense::Keyed_rules(na, ra.target, std::move(ka), ids.size()),
          dense::Keyed_rules(nb, rb.target, std::move(kb), ids.size())};
}

// Each state's epsilon predecessors.
inline dense::Lists epsilon_back(std::size_t n,
                                 const std::vector<std::pair<std::uint32_t, std::uint32_t>>& eps) {
  return dense::Lists::build(n, [&eps](const auto& add) {
    for (const auto& [p, q] : eps)
      add(q, p);
  });
}

} // namespace automata_detail

} // namespace quorlin::zep
