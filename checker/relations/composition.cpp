// Composition of pair automata, on dense automata.
//
// The operands become two-track dense automata over one symbol table; the search
// (composition_search.cpp) fires the rules of the product of the two three-track automata that
// lie on the way to a final state, without building those automata; the result
// (composition_result.cpp) erases the middle track of what fired, trims and relabels it, exactly
// as the literal construction through three-track automata would.
#include "checker/relations/composition.hpp"

#include "base/stats.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/keyed_shape.hpp"
#include "checker/relations/composition_search.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quorlin::zep {

namespace composition_detail {

Rr2_reg rr2_composition(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s,
                        Schedule schedule) {
  stats::Scope scope("relations.rr2_composition");
  std::optional<stats::Scope> phase(std::in_place, "relations.rr2_composition.search");
  const auto table = std::make_shared<dense::Symbol_table>();
  // Each operand's states numbered in ascending order of their values, rules in set order.
  auto pair_entries = [&table](const Pair_symbol& f, dense::Sym* entries) {
    if (f.first) entries[0] = table->entry(*f.first);
    if (f.second) entries[1] = table->entry(*f.second);
  };
  const dense::Dense_ta dr =
      keyed_shape(r.ta, r.fin, {.table = table, .tracks = 2}, pair_entries).ta;
  const dense::Dense_ta ds =
      keyed_shape(s.ta, s.fin, {.table = table, .tracks = 2}, pair_entries).ta;
  const Fired_product found = fire_product(sig, dr, ds, schedule);
  phase.reset();
  stats::intermediate("relations.rr2_composition.marked", found.marked, found.marked);
  stats::intermediate("relations.rr2_composition.reached", found.keys.size(),
                      found.fired.rule_count());
  std::size_t product_rules = 0;
  Rr2_reg out = composition_result(dr, ds, found, product_rules);
  stats::intermediate("relations.rr2_composition.product", 0, product_rules);
  scope.size(out.fin.size(), out.ta.rules.size());
  return out;
}

} // namespace composition_detail

Rr2_reg rr2_composition(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s) {
  return composition_detail::rr2_composition(sig, r, s, composition_detail::kDovetailed);
}

} // namespace quorlin::zep
