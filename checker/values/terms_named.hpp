// Named operations the checker itself does not call, kept for tests and for callers by name.
#pragma once

#include "checker/values/terms.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep {

// Formula argument terms: an application node.
inline Terma<> App(Unit f, std::vector<Terma<>> args) {
  return Terma<>::make_node(f, std::move(args));
}
template <class F>
Terma<F> App(F f, std::vector<Terma<F>> args) {
  return Terma<F>::make_node(std::move(f), std::move(args));
}

// Generic equalities (symbol operation first, then variable operation).
template <class EF, class EV, class F, class V>
bool equal_term(const EF& ef, const EV& ev, const Term<F, V>& a, const Term<F, V>& b) {
  return Term<F, V>::equal_with(ef, ev, a, b);
}

template <class EF, class F>
bool equal_bot_term(const EF& ef, const Bot_term<F>& a, const Bot_term<F>& b) {
  return Bot_term<F>::equal_with(
      ef, [](Unit, Unit) { return true; }, a, b);
}

template <class EF, class F>
bool equal_terma(const EF& ef, const Terma<F>& a, const Terma<F>& b) {
  return Terma<F>::equal_with(
      ef, [](const Nat& x, const Nat& y) { return x == y; }, a, b);
}

// The checker's instantiations.
inline bool equal_term(const Term<>& a, const Term<>& b) { return a == b; }
inline bool not_equal_term(const Term<>& a, const Term<>& b) { return !(a == b); }

inline bool less_term(const Term<>& a, const Term<>& b) {
  return comparator_terma(a, b) == Ordera::Lt;
}
inline bool less_eq_term(const Term<>& a, const Term<>& b) {
  return comparator_terma(a, b) != Ordera::Gt;
}

inline bool equal_bot_term(const Bot_term<>& a, const Bot_term<>& b) { return a == b; }
inline bool not_equal_bot_term(const Bot_term<>& a, const Bot_term<>& b) { return !(a == b); }

inline bool less_bot_term(const Bot_term<>& a, const Bot_term<>& b) {
  return comparator_bot_term(a, b) == Ordera::Lt;
}
inline bool less_eq_bot_term(const Bot_term<>& a, const Bot_term<>& b) {
  return comparator_bot_term(a, b) != Ordera::Gt;
}

inline bool equal_terma(const Terma<>& a, const Terma<>& b) { return a == b; }

// Optional equalities and comparators: always present.
inline std::optional<Equality<Term<>>> ceq_term() { return equality_for<Term<>>(); }
inline std::optional<Comparator<Term<>>> ccompare_term() { return comparator_for<Term<>>(); }
inline std::optional<Equality<Bot_term<>>> ceq_bot_term() { return equality_for<Bot_term<>>(); }
inline std::optional<Comparator<Bot_term<>>> ccompare_bot_term() {
  return comparator_for<Bot_term<>>();
}

// Order records (less_eq, less) and interval records (ccompare, cproper_interval).
inline Ord<Term<>> ord_term() { return ord_for<Term<>>(); }
inline Ord<Bot_term<>> ord_bot_term() { return ord_for<Bot_term<>>(); }
inline Interval_record<Term<>> interval_record_term() { return interval_record_for<Term<>>(); }
inline Interval_record<Bot_term<>> interval_record_bot_term() {
  return interval_record_for<Bot_term<>>();
}
inline Equal_record<Term<>> equal_record_term() { return equal_record_for<Term<>>(); }
inline Equal_record<Bot_term<>> equal_record_bot_term() { return equal_record_for<Bot_term<>>(); }

// Rewrite rules: left sides first, then right sides.
inline Ordera comparator_trs_rule(const Trs_rule& a, const Trs_rule& b) {
  Ordera r = comparator_terma(a.first, b.first);
  if (r != Ordera::Eqa) return r;
  return comparator_terma(a.second, b.second);
}

inline Ord<Trs_rule> ord_trs_rule() { return ord_for<Trs_rule>(); }

// Signature entries: the symbols, then the arities.
inline bool equal_signature_entry(const Signature_entry& a, const Signature_entry& b) {
  return a.first == b.first && a.second == b.second;
}

// The set of all pairs (n, n) of naturals, given by a predicate.
inline FSet<std::pair<Nat, Nat>> nat_diagonal_set() {
  return FSet<std::pair<Nat, Nat>>::Collect_set(
      [](const std::pair<Nat, Nat>& p) { return p.first == p.second; });
}

} // namespace quorlin::zep
