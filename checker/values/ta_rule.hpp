// Tree-automaton rules, automata and regular sets, with rule equality and rule order.
//
// Invariants:
// - `Ta_rule<Q, F>` (state type first, symbol type second) is flat: symbol, argument states,
//   target. `TA_rule(f, qs, q)` builds one.
// - Rule equality and order look at the symbol first, then the argument-state list
//   (lexicographic, a proper prefix first), then the target; the first difference decides.
//   `Compare<Ta_rule<Q, F>>` composes `Compare<F>` and `Compare<Q>`, so rule sets over any state
//   type are ordered without hand-written comparators.
// - `Ta<Q, F>` holds a rule set and an epsilon set; `Reg<Q, F>` final states and a `Ta`.
#pragma once

#include "checker/values/basic.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep {

template <class Q, class F>
struct Ta_rule {
  F sym{};
  std::vector<Q> args;
  Q target{};

  // Named field access: symbol, argument states, target state.
  const F& symbol() const noexcept { return sym; }
  const std::vector<Q>& arg_states() const noexcept { return args; }
  const Q& target_state() const noexcept { return target; }
};

// TA_rule(f, qs, q).
template <class Q, class F>
Ta_rule<Q, F> TA_rule(F f, std::vector<Q> qs, Q q) {
  return Ta_rule<Q, F>{std::move(f), std::move(qs), std::move(q)};
}

// ---- Equality ---------------------------------------------------------------------------------

// equal_ta_rule(eq_state, eq_symbol, a, b).
template <class EQ, class EF, class Q, class F>
bool equal_ta_rule(const EQ& eq_state, const EF& eq_symbol, const Ta_rule<Q, F>& a,
                   const Ta_rule<Q, F>& b) {
  return eq_symbol(a.sym, b.sym) && equality_list(eq_state, a.args, b.args) &&
         eq_state(a.target, b.target);
}

template <class Q, class F>
bool operator==(const Ta_rule<Q, F>& a, const Ta_rule<Q, F>& b) {
  return equal_ta_rule([](const Q& x, const Q& y) { return x == y; },
                       [](const F& x, const F& y) { return x == y; }, a, b);
}

// ---- Order --------------------------------------------------------------------------------------

// comparator_ta_rule(S, F, a, b): symbols, then argument lists, then targets.
template <class CQ, class CF, class Q, class F>
Ordera comparator_ta_rule(const CQ& cs, const CF& cf, const Ta_rule<Q, F>& a,
                          const Ta_rule<Q, F>& b) {
  Ordera r = cf(a.sym, b.sym);
  if (r != Ordera::Eqa) return r;
  r = quorlin::comparator_list_range(a.args.begin(), a.args.end(), b.args.begin(), b.args.end(),
                                     cs);
  if (r != Ordera::Eqa) return r;
  return cs(a.target, b.target);
}
// The composed order of the element types.
template <class Q, class F>
Ordera comparator_ta_rule(const Ta_rule<Q, F>& a, const Ta_rule<Q, F>& b) {
  return comparator_ta_rule(Compare<Q>{}, Compare<F>{}, a, b);
}

// ccompare_ta_rule(optional S, optional F): absent when either is absent.
template <class Q, class F>
std::optional<Comparator<Ta_rule<Q, F>>> ccompare_ta_rule(const std::optional<Comparator<Q>>& cs,
                                                          const std::optional<Comparator<F>>& cf) {
  if (!cs) return std::nullopt;
  if (!cf) return std::nullopt;
  return Comparator<Ta_rule<Q, F>>(
      [s = *cs, f = *cf](const Ta_rule<Q, F>& a, const Ta_rule<Q, F>& b) {
        return comparator_ta_rule(s, f, a, b);
      });
}

namespace detail {
// The order of two rules from the strict orders and equalities of the fields: Lt or Gt when
// the symbols or the argument lists decide, Eqa when the targets must decide.
template <class EQ, class Q, class EF, class F>
Ordera ta_rule_prefix_order(const EQ& eq_state, const Ord<Q>& ord_state, const EF& eq_symbol,
                            const Ord<F>& ord_symbol, const Ta_rule<Q, F>& a,
                            const Ta_rule<Q, F>& b) {
  if (ord_symbol.less(a.sym, b.sym)) return Ordera::Lt;
  if (!eq_symbol(a.sym, b.sym)) return Ordera::Gt;
  return quorlin::comparator_list_range(
      a.args.begin(), a.args.end(), b.args.begin(), b.args.end(),
      [&](const Q& x, const Q& y) { return comparator_of(eq_state, ord_state, x, y); });
}
} // namespace detail

// less_ta_rule(eq_state, ord_state, eq_symbol, ord_symbol, a, b): from the strict orders and
// equalities of the fields only.
template <class EQ, class Q, class EF, class F>
bool less_ta_rule(const EQ& eq_state, const Ord<Q>& ord_state, const EF& eq_symbol,
                  const Ord<F>& ord_symbol, const Ta_rule<Q, F>& a, const Ta_rule<Q, F>& b) {
  Ordera r = detail::ta_rule_prefix_order(eq_state, ord_state, eq_symbol, ord_symbol, a, b);
  if (r != Ordera::Eqa) return r == Ordera::Lt;
  return ord_state.less(a.target, b.target);
}
template <class EQ, class Q, class EF, class F>
bool less_eq_ta_rule(const EQ& eq_state, const Ord<Q>& ord_state, const EF& eq_symbol,
                     const Ord<F>& ord_symbol, const Ta_rule<Q, F>& a, const Ta_rule<Q, F>& b) {
  Ordera r = detail::ta_rule_prefix_order(eq_state, ord_state, eq_symbol, ord_symbol, a, b);
  if (r != Ordera::Eqa) return r == Ordera::Lt;
  return ord_state.less(a.target, b.target) || eq_state(a.target, b.target);
}
// The composed forms.
template <class Q, class F>
bool less_ta_rule(const Ta_rule<Q, F>& a, const Ta_rule<Q, F>& b) {
  return comparator_ta_rule(a, b) == Ordera::Lt;
}
template <class Q, class F>
bool less_eq_ta_rule(const Ta_rule<Q, F>& a, const Ta_rule<Q, F>& b) {
  return comparator_ta_rule(a, b) != Ordera::Gt;
}

// comparator_ta_rule_pair(R, (a1, a2), (b1, b2)).
template <class R, class Q, class F>
Ordera comparator_ta_rule_pair(const R& rc, const std::pair<Ta_rule<Q, F>, Ta_rule<Q, F>>& a,
                               const std::pair<Ta_rule<Q, F>, Ta_rule<Q, F>>& b) {
  return comparator_prod(rc, rc, a, b);
}
template <class Q, class F>
Ordera comparator_ta_rule_pair(const std::pair<Ta_rule<Q, F>, Ta_rule<Q, F>>& a,
                               const std::pair<Ta_rule<Q, F>, Ta_rule<Q, F>>& b) {
  return comparator_ta_rule_pair(Compare<Ta_rule<Q, F>>{}, a, b);
}

// The interval test of rules answers false for every pair of bounds.
template <class Q, class F>
bool cproper_interval_ta_rule(const std::optional<Ta_rule<Q, F>>&,
                              const std::optional<Ta_rule<Q, F>>&) noexcept {
  return false;
}

// ---- Automata and regular sets ---------------------------------------------------------------

// TA: a set of rules and a set of epsilon pairs (the type `Ta`, its alternative `TA`).
template <class Q, class F>
struct Ta {
  FSet<Ta_rule<Q, F>> rules;
  FSet<std::pair<Q, Q>> eps;

  friend bool operator==(const Ta& a, const Ta& b) { return a.rules == b.rules && a.eps == b.eps; }
};
template <class Q, class F>
Ta<Q, F> TA(FSet<Ta_rule<Q, F>> rules, FSet<std::pair<Q, Q>> eps) {
  return Ta<Q, F>{std::move(rules), std::move(eps)};
}

// Reg: final states and an automaton.
template <class Q, class F>
struct Reg {
  FSet<Q> fin;
  Ta<Q, F> ta;

  friend bool operator==(const Reg& a, const Reg& b) { return a.fin == b.fin && a.ta == b.ta; }
};
template <class Q, class F>
Reg<Q, F> make_reg(FSet<Q> fin, Ta<Q, F> ta) {
  return Reg<Q, F>{std::move(fin), std::move(ta)};
}

} // namespace quorlin::zep

template <class Q, class F>
struct quorlin::Compare<quorlin::zep::Ta_rule<Q, F>> {
  Ordera operator()(const zep::Ta_rule<Q, F>& a, const zep::Ta_rule<Q, F>& b) const {
    return zep::comparator_ta_rule(Compare<Q>{}, Compare<F>{}, a, b);
  }
};

template <class Q, class F>
struct quorlin::zep::CProperInterval<quorlin::zep::Ta_rule<Q, F>> {
  bool operator()(const std::optional<Ta_rule<Q, F>>&,
                  const std::optional<Ta_rule<Q, F>>&) const noexcept {
    return false;
  }
};
