// Named operations the checker itself does not call, kept for tests and for callers by name.
#pragma once

#include "checker/values/ta_rule.hpp"

#include <optional>

namespace quorlin::zep {

// The negated rule equality.
template <class EQ, class EF, class Q, class F>
bool not_equal_ta_rule(const EQ& eq_state, const EF& eq_symbol, const Ta_rule<Q, F>& a,
                       const Ta_rule<Q, F>& b) {
  return !equal_ta_rule(eq_state, eq_symbol, a, b);
}

// ceq_ta_rule(ceq_state, ceq_symbol): absent when either is absent (states examined first).
template <class Q, class F>
std::optional<Equality<Ta_rule<Q, F>>> ceq_ta_rule(const std::optional<Equality<Q>>& ceq_state,
                                                   const std::optional<Equality<F>>& ceq_symbol) {
  if (!ceq_state) return std::nullopt;
  if (!ceq_symbol) return std::nullopt;
  return Equality<Ta_rule<Q, F>>(
      [eq = *ceq_state, ef = *ceq_symbol](const Ta_rule<Q, F>& a, const Ta_rule<Q, F>& b) {
        return equal_ta_rule(eq, ef, a, b);
      });
}

// Order record of rules over the element equalities and order records.
template <class Q, class F>
Ord<Ta_rule<Q, F>> ord_ta_rule(Equality<Q> eq_state, Ord<Q> ord_state, Equality<F> eq_symbol,
                               Ord<F> ord_symbol) {
  return Ord<Ta_rule<Q, F>>{[=](const Ta_rule<Q, F>& a, const Ta_rule<Q, F>& b) {
                              return less_eq_ta_rule(eq_state, ord_state, eq_symbol, ord_symbol, a,
                                                     b);
                            },
                            [=](const Ta_rule<Q, F>& a, const Ta_rule<Q, F>& b) {
                              return less_ta_rule(eq_state, ord_state, eq_symbol, ord_symbol, a, b);
                            }};
}
template <class Q, class F>
Ord<Ta_rule<Q, F>> ord_ta_rule() {
  return ord_for<Ta_rule<Q, F>>();
}

// lt_ta_rule: a strictly before b; gt_ta_rule: b strictly before a (the mirrored strict order).
template <class Q, class F>
bool lt_ta_rule(const Ta_rule<Q, F>& a, const Ta_rule<Q, F>& b) {
  return comparator_ta_rule(a, b) == Ordera::Lt;
}
template <class Q, class F>
bool gt_ta_rule(const Ta_rule<Q, F>& a, const Ta_rule<Q, F>& b) {
  return comparator_ta_rule(b, a) == Ordera::Lt;
}

// Interval record of rules: (ccompare_ta_rule of the element comparators, cproper_interval).
template <class Q, class F>
Interval_record<Ta_rule<Q, F>> interval_record_ta_rule(const std::optional<Comparator<Q>>& cs,
                                                       const std::optional<Comparator<F>>& cf) {
  return Interval_record<Ta_rule<Q, F>>{ccompare_ta_rule(cs, cf), &cproper_interval_ta_rule<Q, F>};
}

} // namespace quorlin::zep
