// Named operations the checker itself does not call, kept for tests and for callers by name.
#pragma once

#include "checker/values/basic.hpp"

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorlin::zep {

// Just(x): the present optional value x.
template <class T>
std::optional<std::decay_t<T>> Just(T&& x) {
  // Decaying the type turns a const Nat& argument into an optional<Nat>; the forward copies an
  // lvalue and moves an rvalue. An argument that is itself an empty optional gives a present outer
  // value holding an absent inner one.
  return std::optional<std::decay_t<T>>(std::forward<T>(x));
}

// Naturals, integers (code points), truth values and unit.
inline bool less_nat(const Nat& a, const Nat& b) noexcept { return a < b; }
inline bool less_eq_nat(const Nat& a, const Nat& b) noexcept { return a <= b; }
inline bool equal_nat(const Nat& a, const Nat& b) noexcept { return a == b; }

// Integers (code points): the same numeric rule.
template <std::integral I>
Ordera compare_integer(I a, I b) noexcept {
  return compare_numeric(a, b);
}
inline Ordera comparator_bool(bool a, bool b) noexcept { return compare_numeric(a, b); }
inline Ordera compare_unit(Unit, Unit) noexcept { return Ordera::Eqa; }

// comp_q: pairs of pairs of optional naturals, ((a, b), (c, d)) in reading order.
using Opt_nat = std::optional<Nat>;
using Q_state = std::pair<std::pair<Opt_nat, Opt_nat>, std::pair<Opt_nat, Opt_nat>>;
// Lexicographic in the order a, b, c, d; an absent component sorts before a present one.
inline Ordera comp_q(const Q_state& x, const Q_state& y) { return Compare<Q_state>{}(x, y); }

// Boolean orders of pairs, optional values and sums.
template <class A, class B>
bool less_prod(const Ord<A>& oa, const Ord<B>& ob, const std::pair<A, B>& x,
               const std::pair<A, B>& y) {
  if (oa.less(x.first, y.first)) return true;
  // With less already false, less_eq means equal first components under a total order, so no
  // separate equality is needed. For (1, 5) and (1, 7) the seconds decide and the answer is true.
  if (oa.less_eq(x.first, y.first)) return ob.less(x.second, y.second);
  return false;
}
template <class A, class B>
bool less_eq_prod(const Ord<A>& oa, const Ord<B>& ob, const std::pair<A, B>& x,
                  const std::pair<A, B>& y) {
  if (oa.less(x.first, y.first)) return true;
  // Differs from less_prod only in this last test, which makes two equal pairs answer true.
  if (oa.less_eq(x.first, y.first)) return ob.less_eq(x.second, y.second);
  return false;
}

template <class T>
bool less_option(const Ord<T>& o, const std::optional<T>& x, const std::optional<T>& y) {
  // Must come before the test of x: two absent values have to give false in a strict order.
  if (!y) return false;
  if (!x) return true;
  return o.less(*x, *y);
}
template <class T>
bool less_eq_option(const Ord<T>& o, const std::optional<T>& x, const std::optional<T>& y) {
  // The tests run in the opposite order to less_option, so absent against absent answers true
  // here.
  if (!x) return true;
  if (!y) return false;
  return o.less_eq(*x, *y);
}

template <class CL, class CR, class A, class B>
bool less_sum(const CL& cl, const CR& cr, const Sum<A, B>& x, const Sum<A, B>& y) {
  // Takes three-valued comparators rather than Ord records. Payloads are compared only within one
  // side: Inl(9) is less than Inr(0).
  return comparator_sum(cl, cr, x, y) == Ordera::Lt;
}
template <class CL, class CR, class A, class B>
bool less_eq_sum(const CL& cl, const CR& cr, const Sum<A, B>& x, const Sum<A, B>& y) {
  return comparator_sum(cl, cr, x, y) != Ordera::Gt;
}

// ---- Optional comparators of composite types -----------------------------------------------

template <class T>
std::optional<Comparator<std::vector<T>>> ccompare_list(const std::optional<Comparator<T>>& c) {
  // A missing element comparator makes the composed one missing too, so callers must test the
  // result before calling it.
  if (!c) return std::nullopt;
  // The closure holds its own copy of c, so the result stays usable after the argument is gone.
  return Comparator<std::vector<T>>([c = *c](const std::vector<T>& x, const std::vector<T>& y) {
    return comparator_list(c, x, y);
  });
}
template <class A, class B>
std::optional<Comparator<std::pair<A, B>>> ccompare_prod(const std::optional<Comparator<A>>& ca,
                                                         const std::optional<Comparator<B>>& cb) {
  // Both components need a comparator, even though the second is consulted only when the firsts
  // are equal.
  if (!ca || !cb) return std::nullopt;
  return Comparator<std::pair<A, B>>(
      [ca = *ca, cb = *cb](const std::pair<A, B>& x, const std::pair<A, B>& y) {
        return comparator_prod(ca, cb, x, y);
      });
}
template <class A, class B>
std::optional<Comparator<Sum<A, B>>> ccompare_sum(const std::optional<Comparator<A>>& ca,
                                                  const std::optional<Comparator<B>>& cb) {
  if (!ca || !cb) return std::nullopt;
  return Comparator<Sum<A, B>>([ca = *ca, cb = *cb](const Sum<A, B>& x, const Sum<A, B>& y) {
    return comparator_sum(ca, cb, x, y);
  });
}
template <class T>
std::optional<Comparator<std::optional<T>>> ccompare_option(const std::optional<Comparator<T>>& c) {
  if (!c) return std::nullopt;
  return Comparator<std::optional<T>>(
      [c = *c](const std::optional<T>& x, const std::optional<T>& y) {
        return comparator_option(c, x, y);
      });
}

// The interval test of a type with `CProperInterval<T>`, by name.
template <class T>
bool cproper_interval(const std::optional<T>& lo, const std::optional<T>& hi) {
  // For naturals, bounds 3 and 5 give true because of 4, while 3 and 4 give false. A type without
  // a specialisation fails to compile, since the primary template is only declared.
  return CProperInterval<T>{}(lo, hi);
}

} // namespace quorlin::zep
