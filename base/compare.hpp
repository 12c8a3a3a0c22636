// Three-valued comparison and the generic comparator customisation point.
//
// Invariants:
// - `Ordera` has the three results `Eqa`, `Lt`, `Gt`, declared in this order; `Lt` means that
//   the first argument comes first.
// - `Compare<T>` is the one customisation point for orders: a stateless function object whose
//   call answers an `Ordera`. It is specialised here for integers, enumerations (declaration
//   order), `Unit`, pairs, tuples, optional values (absent first) and vectors (lexicographic,
//   empty first, a proper prefix before the longer list). Other types specialise it next to
//   their definition (`Nat`, finite sets, the checker's values), so orders of composite types
//   compose without hand-written comparators.
// - Every `Compare<T>` is a total order whose `Eqa` coincides with `operator==` on T.
// - Composite comparisons stop at the first component that is not `Eqa`.
#pragma once

#include <cstddef>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <ostream>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorlin {

enum class Ordera : std::uint8_t { Eqa, Lt, Gt };

inline constexpr Ordera Eqa = Ordera::Eqa;
inline constexpr Ordera Lt = Ordera::Lt;
inline constexpr Ordera Gt = Ordera::Gt;

// Swaps `Lt` and `Gt`: the answer for the swapped arguments.
constexpr Ordera invert(Ordera o) noexcept {
  return o == Ordera::Lt ? Ordera::Gt : o == Ordera::Gt ? Ordera::Lt : Ordera::Eqa;
}

inline std::ostream& operator<<(std::ostream& out, Ordera o) {
  return out << (o == Ordera::Eqa ? "Eqa" : o == Ordera::Lt ? "Lt" : "Gt");
}

// The one-element type, written ().
struct Unit {
  friend constexpr bool operator==(Unit, Unit) noexcept { return true; }
};

// Primary template: deliberately undefined; a type offers its order by specialising it.
template <class T, class Enable = void>
struct Compare;

// compare(a, b): the order of T, through the customisation point.
template <class T>
inline Ordera compare(const T& a, const T& b) {
  return Compare<T>{}(a, b);
}

// Whether T has an order (a usable `Compare<T>`).
template <class T>
concept Comparable = requires(const T& a) {
  { Compare<T>{}(a, a) } -> std::same_as<Ordera>;
};

// Numeric three-valued comparison, less-than first and equality second.
template <class T>
constexpr Ordera compare_numeric(const T& a, const T& b) {
  if (a < b) return Ordera::Lt;
  if (a == b) return Ordera::Eqa;
  return Ordera::Gt;
}

// Integers and truth values (false before true) compare numerically.
template <class T>
struct Compare<T, std::enable_if_t<std::is_integral_v<T>>> {
  constexpr Ordera operator()(T a, T b) const noexcept { return compare_numeric(a, b); }
};

// Enumerations compare by declaration order (their underlying value).
template <class T>
struct Compare<T, std::enable_if_t<std::is_enum_v<T>>> {
  constexpr Ordera operator()(T a, T b) const noexcept {
    using U = std::underlying_type_t<T>;
    return compare_numeric(static_cast<U>(a), static_cast<U>(b));
  }
};

template <>
struct Compare<Unit> {
  constexpr Ordera operator()(Unit, Unit) const noexcept { return Ordera::Eqa; }
};

// comparator_list(c, xs, ys) over any forward ranges: lexicographic, empty first.
template <class It, class C>
Ordera comparator_list_range(It a, It a_end, It b, It b_end, const C& c) {
  for (;; ++a, ++b) {
    if (a == a_end) return b == b_end ? Ordera::Eqa : Ordera::Lt;
    if (b == b_end) return Ordera::Gt;
    Ordera r = c(*a, *b);
    if (r != Ordera::Eqa) return r;
  }
}

template <class T, class A>
struct Compare<std::vector<T, A>> {
  Ordera operator()(const std::vector<T, A>& xs, const std::vector<T, A>& ys) const {
    if (&xs == &ys) return Ordera::Eqa;
    return comparator_list_range(xs.begin(), xs.end(), ys.begin(), ys.end(), Compare<T>{});
  }
};

template <class A, class B>
struct Compare<std::pair<A, B>> {
  Ordera operator()(const std::pair<A, B>& x, const std::pair<A, B>& y) const {
    Ordera r = Compare<A>{}(x.first, y.first);
    if (r != Ordera::Eqa) return r;
    return Compare<B>{}(x.second, y.second);
  }
};

template <class... Ts>
struct Compare<std::tuple<Ts...>> {
  Ordera operator()(const std::tuple<Ts...>& x, const std::tuple<Ts...>& y) const {
    return step<0>(x, y);
  }

private:
  template <std::size_t I>
  static Ordera step(const std::tuple<Ts...>& x, const std::tuple<Ts...>& y) {
    if constexpr (I == sizeof...(Ts)) {
      return Ordera::Eqa;
    } else {
      using E = std::tuple_element_t<I, std::tuple<Ts...>>;
      Ordera r = Compare<E>{}(std::get<I>(x), std::get<I>(y));
      if (r != Ordera::Eqa) return r;
      return step<I + 1>(x, y);
    }
  }
};

// Optional values: the absent value before every present value.
template <class T>
struct Compare<std::optional<T>> {
  Ordera operator()(const std::optional<T>& x, const std::optional<T>& y) const {
    if (!x) return y ? Ordera::Lt : Ordera::Eqa;
    if (!y) return Ordera::Gt;
    return Compare<T>{}(*x, *y);
  }
};

// Strings compare lexicographically by their character traits (code units as unsigned numbers).
template <class Ch, class Tr, class A>
struct Compare<std::basic_string<Ch, Tr, A>> {
  Ordera operator()(const std::basic_string<Ch, Tr, A>& x,
                    const std::basic_string<Ch, Tr, A>& y) const noexcept {
    int c = x.compare(y);
    return c < 0 ? Ordera::Lt : c == 0 ? Ordera::Eqa : Ordera::Gt;
  }
};

// A strict-order function object from a comparator, for sorting and searching.
template <class T, class C = Compare<T>>
struct LessBy {
  bool operator()(const T& a, const T& b) const { return C{}(a, b) == Ordera::Lt; }
};

} // namespace quorlin
