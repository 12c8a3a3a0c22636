// Three-valued comparison and derived orders, and the small generic shapes of the checker: `Sum`
// (`Inl`/`Inr`), optional values (`Nothing`), the order record `Ord`, the interval test
// and enumeration capabilities.
//
// Invariants:
// - Orders compose through `quorlin::Compare<T>` (base/compare.hpp): a new state type built from
//   pairs, sums, optional values, vectors and sets needs no hand-written comparator.
// - `Sum<A, B>` puts every `Inl` before every `Inr`; two values on one side compare by payload.
// - The named generic operations (`comparator_list`, `comparator_prod`, `comparator_sum`,
//   `comparator_option`, `comparator_of`, `less_list`, ...) take their element operations as
//   callables and give the same answers as the composed `Compare`.
// - The finite-set layer's interval test and enumeration are the traits `CProperInterval<T>` and
//   `CEnum<T>`.
#pragma once

#include "base/compare.hpp"
#include "base/fatal.hpp"
#include "base/fset.hpp"
#include "base/nat.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quorlin::zep {

using quorlin::compare;
using quorlin::Compare;
using quorlin::Eqa;
using quorlin::FSet;
using quorlin::Gt;
using quorlin::invert;
using quorlin::LessBy;
using quorlin::Lt;
using quorlin::Nat;
using quorlin::Ordera;
using quorlin::Unit;

// ---- Function-value shapes ------------------------------------------------------------------

template <class T>
using Comparator = std::function<Ordera(const T&, const T&)>;
template <class T>
using Equality = std::function<bool(const T&, const T&)>;
template <class T>
using Relation = std::function<bool(const T&, const T&)>;
// An interval test: whether some value lies strictly between the optional bounds.
template <class T>
using Interval_test = std::function<bool(const std::optional<T>&, const std::optional<T>&)>;

// Order record `Ord`: less_eq (non-strict), then less (strict).
template <class T>
struct Ord {
  Relation<T> less_eq;
  Relation<T> less;
};

// Equality record: the equality and its negation.
template <class T>
struct Equal_record {
  Equality<T> equal;
  Equality<T> not_equal;
};

// Interval record: the optional comparator, then the interval test.
template <class T>
struct Interval_record {
  std::optional<Comparator<T>> ccompare;
  Interval_test<T> proper_interval;
};

// The comparator, equality and order record of a type with `Compare<T>`.
template <class T>
Comparator<T> comparator_for() {
  return [](const T& a, const T& b) { return Compare<T>{}(a, b); };
}
template <class T>
Equality<T> equality_for() {
  return [](const T& a, const T& b) { return a == b; };
}
template <class T>
Ord<T> ord_for() {
  return Ord<T>{[](const T& a, const T& b) { return Compare<T>{}(a, b) != Ordera::Gt; },
                [](const T& a, const T& b) { return Compare<T>{}(a, b) == Ordera::Lt; }};
}
template <class T>
Equal_record<T> equal_record_for() {
  return Equal_record<T>{[](const T& a, const T& b) { return a == b; },
                         [](const T& a, const T& b) { return !(a == b); }};
}

// less / less_eq of any ordered type, from its three-valued comparison: less is `Lt`, less_eq is
// anything but `Gt`.
template <class T>
bool less(const T& a, const T& b) {
  return Compare<T>{}(a, b) == Ordera::Lt;
}
template <class T>
bool less_eq(const T& a, const T& b) {
  return Compare<T>{}(a, b) != Ordera::Gt;
}

// ---- Sum: Inl / Inr ---------------------------------------------------------------------------

template <class A>
struct Inl_value {
  A value;
};
template <class B>
struct Inr_value {
  B value;
};

// Inl(a), Inr(b): tagged values that convert to any `Sum` with that side's type.
template <class A>
Inl_value<std::decay_t<A>> Inl(A&& a) {
  return {std::forward<A>(a)};
}
template <class B>
Inr_value<std::decay_t<B>> Inr(B&& b) {
  return {std::forward<B>(b)};
}

template <class A, class B>
class Sum {
public:
  Sum() = default;
  template <class X>
  requires std::constructible_from<A, X> Sum(Inl_value<X> x)
      : v_(std::in_place_index<0>, std::move(x.value)) {}
  template <class X>
  requires std::constructible_from<B, X> Sum(Inr_value<X> x)
      : v_(std::in_place_index<1>, std::move(x.value)) {}

  // The constructors as first-class functions: &Sum<A, B>::Inl.
  static Sum Inl(A a) { return Sum(std::in_place_index<0>, std::move(a)); }
  static Sum Inr(B b) { return Sum(std::in_place_index<1>, std::move(b)); }

  bool is_inl() const noexcept { return v_.index() == 0; }
  bool is_inr() const noexcept { return v_.index() == 1; }
  // 0 for Inl, 1 for Inr (declaration order).
  std::size_t alt() const noexcept { return v_.index(); }
  const A& left() const { return std::get<0>(v_); }
  const B& right() const { return std::get<1>(v_); }

  friend bool operator==(const Sum& x, const Sum& y) {
    if (x.v_.index() != y.v_.index()) return false;
    return x.is_inl() ? x.left() == y.left() : x.right() == y.right();
  }

private:
  template <std::size_t I, class X>
  Sum(std::in_place_index_t<I> i, X&& x) : v_(i, std::forward<X>(x)) {}

  std::variant<A, B> v_;
};

} // namespace quorlin::zep

template <class A, class B>
struct quorlin::Compare<quorlin::zep::Sum<A, B>> {
  Ordera operator()(const zep::Sum<A, B>& x, const zep::Sum<A, B>& y) const {
    if (x.is_inl()) return y.is_inl() ? Compare<A>{}(x.left(), y.left()) : Ordera::Lt;
    return y.is_inl() ? Ordera::Gt : Compare<B>{}(x.right(), y.right());
  }
};

namespace quorlin::zep {

// ---- Optional values ---------------------------------------------------------------------------

inline constexpr std::nullopt_t Nothing = std::nullopt;

// ---- Comparator of naturals
// ----------------------------------------------------------------------

inline Ordera compare_nat(const Nat& a, const Nat& b) noexcept { return Compare<Nat>{}(a, b); }

// ---- Composed comparators ------------------------------------------------------------------

template <class C, class T>
Ordera comparator_list(const C& c, const std::vector<T>& xs, const std::vector<T>& ys) {
  return quorlin::comparator_list_range(xs.begin(), xs.end(), ys.begin(), ys.end(), c);
}

template <class C1, class C2, class A, class B>
Ordera comparator_prod(const C1& c1, const C2& c2, const std::pair<A, B>& x,
                       const std::pair<A, B>& y) {
  Ordera r = c1(x.first, y.first);
  if (r != Ordera::Eqa) return r;
  return c2(x.second, y.second);
}

template <class CL, class CR, class A, class B>
Ordera comparator_sum(const CL& cl, const CR& cr, const Sum<A, B>& x, const Sum<A, B>& y) {
  if (x.is_inl()) return y.is_inl() ? cl(x.left(), y.left()) : Ordera::Lt;
  return y.is_inl() ? Ordera::Gt : cr(x.right(), y.right());
}

template <class C, class T>
Ordera comparator_option(const C& c, const std::optional<T>& x, const std::optional<T>& y) {
  if (!x) return y ? Ordera::Lt : Ordera::Eqa;
  if (!y) return Ordera::Gt;
  return c(*x, *y);
}

// comparator_of(eq, ord, x, y): Lt if ord.less(x, y); otherwise Eqa if eq(x, y); otherwise Gt.
template <class Eq, class T>
Ordera comparator_of(const Eq& eq, const Ord<T>& ord, const T& x, const T& y) {
  if (ord.less(x, y)) return Ordera::Lt;
  if (eq(x, y)) return Ordera::Eqa;
  return Ordera::Gt;
}

// The comparator built by comparator_of, as a function value.
template <class T>
Comparator<T> comparator_of(Equality<T> eq, Ord<T> ord) {
  return [eq = std::move(eq), ord = std::move(ord)](const T& x, const T& y) {
    return comparator_of(eq, ord, x, y);
  };
}

// ---- Boolean orders from Boolean orders ----------------------------------------------------

// less_list(eq, ord, xs, ys): the strict lexicographic order from the element's less and eq.
template <class Eq, class T>
bool less_list(const Eq& eq, const Ord<T>& ord, const std::vector<T>& xs,
               const std::vector<T>& ys) {
  std::size_t i = 0;
  for (;; ++i) {
    if (i == xs.size()) return i < ys.size();
    if (i == ys.size()) return false;
    if (ord.less(xs[i], ys[i])) return true;
    if (!eq(xs[i], ys[i])) return false;
  }
}
template <class Eq, class T>
bool less_eq_list(const Eq& eq, const Ord<T>& ord, const std::vector<T>& xs,
                  const std::vector<T>& ys) {
  std::size_t i = 0;
  for (;; ++i) {
    if (i == xs.size()) return true;
    if (i == ys.size()) return false;
    if (ord.less(xs[i], ys[i])) return true;
    if (!eq(xs[i], ys[i])) return false;
  }
}

// ---- Structural equality of composite values -------------------------------------------------

template <class Eq, class T>
bool equality_list(const Eq& eq, const std::vector<T>& xs, const std::vector<T>& ys) {
  if (xs.size() != ys.size()) return false;
  for (std::size_t i = 0; i < xs.size(); ++i)
    if (!eq(xs[i], ys[i])) return false;
  return true;
}

// ---- Interval tests -----------------------------------------------------------------------------

// cproper_interval_prod(A, B, lo, hi): whether some pair lies strictly between lo and hi in the
// lexicographic pair order (a missing bound is unbounded). Decided by the first components' test,
// falling back to the second components when the first components can be equal.
template <class A, class B>
bool cproper_interval_prod(const Interval_record<A>& ra, const Interval_record<B>& rb,
                           const std::optional<std::pair<A, B>>& lo,
                           const std::optional<std::pair<A, B>>& hi) {
  const auto& ta = ra.proper_interval;
  const auto& tb = rb.proper_interval;
  if (!lo && !hi) return true;
  if (!lo) return ta(std::nullopt, hi->first) || tb(std::nullopt, hi->second);
  if (!hi) return ta(lo->first, std::nullopt) || tb(lo->second, std::nullopt);
  if (ta(lo->first, hi->first)) return true;
  if (!ra.ccompare) fatal("cproper_interval_prod: no comparator");
  const auto& c = *ra.ccompare;
  if (c(lo->first, hi->first) == Ordera::Lt &&
      (tb(lo->second, std::nullopt) || tb(std::nullopt, hi->second)))
    return true;
  if (c(hi->first, lo->first) == Ordera::Lt) return false;
  return tb(lo->second, hi->second);
}

// cproper_interval_sum(A, B, lo, hi): the same test for sums, where every `Inl` precedes every
// `Inr`; bounds on one side defer to that side's test.
template <class A, class B>
bool cproper_interval_sum(const Interval_record<A>& ra, const Interval_record<B>& rb,
                          const std::optional<Sum<A, B>>& lo, const std::optional<Sum<A, B>>& hi) {
  const auto& ta = ra.proper_interval;
  const auto& tb = rb.proper_interval;
  if (!lo) {
    if (!hi) return true;
    return hi->is_inl() ? ta(std::nullopt, hi->left()) : true;
  }
  if (lo->is_inl()) {
    if (!hi) return true;
    if (hi->is_inl()) return ta(lo->left(), hi->left());
    return ta(lo->left(), std::nullopt) || tb(std::nullopt, hi->right());
  }
  if (!hi) return tb(lo->right(), std::nullopt);
  if (hi->is_inl()) return false;
  return tb(lo->right(), hi->right());
}

// cproper_interval_option(A, lo, hi): the same test for optional values, the absent value first.
// A bound is missing (outer nullopt), the absent value (inner nullopt) or a present value.
template <class T>
bool cproper_interval_option(const Interval_record<T>& r, const std::optional<std::optional<T>>& lo,
                             const std::optional<std::optional<T>>& hi) {
  const auto& t = r.proper_interval;
  if (!lo && !hi) return true;
  if (!lo) return hi->has_value();
  if (!hi) return t(*lo, std::nullopt);
  return hi->has_value() && t(*lo, *hi);
}

// The interval-test trait; specialised for the types that have one.
template <class T, class Enable = void>
struct CProperInterval;

// The interval record of a type with `Compare<T>` and `CProperInterval<T>`.
template <class T>
Interval_record<T> interval_record_for() {
  return Interval_record<T>{comparator_for<T>(),
                            [](const std::optional<T>& lo, const std::optional<T>& hi) {
                              return CProperInterval<T>{}(lo, hi);
                            }};
}

template <>
struct CProperInterval<Nat> {
  bool operator()(const std::optional<Nat>& lo, const std::optional<Nat>& hi) const {
    if (!hi) return true;
    if (!lo) return !hi->is_zero();
    return *lo<*hi&& * hi - *lo> Nat(1);
  }
};
template <>
struct CProperInterval<bool> {
  bool operator()(const std::optional<bool>& lo, const std::optional<bool>& hi) const {
    if (!lo) return !hi || *hi; // false lies below true
    if (!hi) return !*lo;       // true lies above false
    return false;               // nothing lies strictly between two truth values
  }
};
template <>
struct CProperInterval<Unit> {
  bool operator()(const std::optional<Unit>& lo, const std::optional<Unit>& hi) const {
    return !lo && !hi;
  }
};
template <class A, class B>
struct CProperInterval<std::pair<A, B>> {
  bool operator()(const std::optional<std::pair<A, B>>& lo,
                  const std::optional<std::pair<A, B>>& hi) const {
    return cproper_interval_prod(interval_record_for<A>(), interval_record_for<B>(), lo, hi);
  }
};
template <class A, class B>
struct CProperInterval<Sum<A, B>> {
  bool operator()(const std::optional<Sum<A, B>>& lo, const std::optional<Sum<A, B>>& hi) const {
    return cproper_interval_sum(interval_record_for<A>(), interval_record_for<B>(), lo, hi);
  }
};
template <class T>
struct CProperInterval<std::optional<T>> {
  bool operator()(const std::optional<std::optional<T>>& lo,
                  const std::optional<std::optional<T>>& hi) const {
    return cproper_interval_option(interval_record_for<T>(), lo, hi);
  }
};

// ---- Enumerations (cEnum) -------------------------------------------------------------------

// The enumeration trait of a finite type: `values()` in ascending order, `all(p)` and `ex(p)`
// stopping at the first deciding value. Specialised for the finite types.
template <class T, class Enable = void>
struct CEnum;

template <class T>
concept Enumerable = requires {
  CEnum<T>::values();
};

template <class T>
struct CEnum_base {
  template <class P>
  static bool all(P&& p) {
    for (const T& x : CEnum<T>::values())
      if (!p(x)) return false;
    return true;
  }
  template <class P>
  static bool ex(P&& p) {
    for (const T& x : CEnum<T>::values())
      if (p(x)) return true;
    return false;
  }
};

template <>
struct CEnum<bool> : CEnum_base<bool> {
  static std::vector<bool> values() { return {false, true}; }
};
template <>
struct CEnum<Unit> : CEnum_base<Unit> {
  static std::vector<Unit> values() { return {Unit{}}; }
};
template <class T>
struct CEnum<std::optional<T>, std::enable_if_t<Enumerable<T>>> : CEnum_base<std::optional<T>> {
  static std::vector<std::optional<T>> values() {
    std::vector<std::optional<T>> out{std::nullopt};
    for (const T& x : CEnum<T>::values())
      out.emplace_back(x);
    return out;
  }
};
template <class A, class B>
struct CEnum<Sum<A, B>, std::enable_if_t<Enumerable<A> && Enumerable<B>>> : CEnum_base<Sum<A, B>> {
  static std::vector<Sum<A, B>> values() {
    std::vector<Sum<A, B>> out;
    for (const A& a : CEnum<A>::values())
      out.push_back(Sum<A, B>::Inl(a));
    for (const B& b : CEnum<B>::values())
      out.push_back(Sum<A, B>::Inr(b));
    return out;
  }
};
template <class A, class B>
struct CEnum<std::pair<A, B>, std::enable_if_t<Enumerable<A> && Enumerable<B>>>
    : CEnum_base<std::pair<A, B>> {
  static std::vector<std::pair<A, B>> values() {
    std::vector<std::pair<A, B>> out;
    for (const A& a : CEnum<A>::values())
      for (const B& b : CEnum<B>::values())
        out.emplace_back(a, b);
    return out;
  }
};

} // namespace quorlin::zep
