/*
 * Derives pair automata from given ones. The diagonal and the inverse only rewrite symbols through
 * map_symbols, while the product pairs the states of both operands, trims the result and renumbers
 * it; union and intersection each hand both operands to one step function.
 */
#include "checker/relations/pair_ops.hpp"

#include "checker/automata/disjoint_union.hpp"
#include "checker/automata/pair_automaton.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/rule_relabel.hpp"
#include "checker/automata/trim.hpp"

#include <utility>
#include <vector>

namespace quorlin::zep {

Rr2_reg diagonal_reg(const Rr1_reg& p) {
  return map_symbols<Pair_symbol>(p, [](const Symbol& f) { return Pair_symbol(f, f); });
}

Rr2_reg inverse_reg(const Rr2_reg& p) {
  return map_symbols<Pair_symbol>(
      p, [](const Pair_symbol& s) { return Pair_symbol(s.second, s.first); });
}

Rr2_reg product_pair_reg(const Rr1_reg& p1, const Rr1_reg& p2) {
  using S = Opt_pair_state<Nat>;
  std::vector<S> fin;
  // The nested loops yield the pairs ascending and without duplicates, as from_sorted_unique
  // needs. Final pairs have both halves present, so both terms must be accepted.
  for (const Nat& a : p1.fin.elements())
    for (const Nat& b : p2.fin.elements())
      fin.emplace_back(a, b);
  return relabel_ta(
      trim_reg(make_reg(FSet<S>::from_sorted_unique(std::move(fin)), pair_ta(p1.ta, p2.ta))));
}

Rr2_reg union_pair_reg(const Rr2_reg& p1, const Rr2_reg& p2) { return union_reg_step(p1, p2); }

// The accessible product, trimmed and numbered in pair order: the same automaton as the raw
// product trimmed and relabelled.
Rr2_reg inter_pair_reg(const Rr2_reg& p1, const Rr2_reg& p2) { return product_reg_step(p1, p2); }

} // namespace quorlin::zep
