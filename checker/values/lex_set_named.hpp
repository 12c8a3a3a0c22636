// Named operations on wrapped sets that the checker does not call, kept for tests and callers
// that want them by name.
#pragma once

#include "checker/values/basic_named.hpp"
#include "checker/values/lex_set.hpp"

#include <optional>
#include <utility>

namespace quorlin::zep {

// Abs_fset wraps a set as an Fset.
template <class T, class C>
Fset<T, C> Abs_fset(FSet<T, C> s) {
  return Fset<T, C>{std::move(s)};
}

template <class T, class C>
Ordera ccompare_FSet_Lex_Wrapper_cmp(const FSet_Lex_Wrapper<T, C>& a,
                                     const FSet_Lex_Wrapper<T, C>& b) {
  return comparator_fset_lex(a.set, b.set);
}

// equal_FSet_Lex_Wrapper: subset both ways.
template <class T, class C>
bool equal_FSet_Lex_Wrapper(const FSet_Lex_Wrapper<T, C>& a, const FSet_Lex_Wrapper<T, C>& b) {
  return subset_eq(a.set, b.set) && subset_eq(b.set, a.set);
}
// ceq_FSet_Lex_Wrapper: always present.
template <class T, class C = Compare<T>>
std::optional<Equality<FSet_Lex_Wrapper<T, C>>> ceq_FSet_Lex_Wrapper() {
  return Equality<FSet_Lex_Wrapper<T, C>>(&equal_FSet_Lex_Wrapper<T, C>);
}
// ccompare_FSet_Lex_Wrapper: always present.
template <class T, class C = Compare<T>>
std::optional<Comparator<FSet_Lex_Wrapper<T, C>>> ccompare_FSet_Lex_Wrapper() {
  return Comparator<FSet_Lex_Wrapper<T, C>>(&ccompare_FSet_Lex_Wrapper_cmp<T, C>);
}
// ccompare_fset: the same comparator, for sets held as `Fset`.
template <class T, class C = Compare<T>>
std::optional<Comparator<Fset<T, C>>> ccompare_fset() {
  return ccompare_FSet_Lex_Wrapper<T, C>();
}

// less / less_eq of wrapped sets, from the element equality and order record (rules 2 to 4).
template <class T, class C>
bool less_FSet_Lex_Wrapper(const Equality<T>& eq, const Ord<T>& ord,
                           const FSet_Lex_Wrapper<T, C>& a, const FSet_Lex_Wrapper<T, C>& b) {
  return less_list(eq, ord, sorted_list_of_set(a.set), sorted_list_of_set(b.set));
}
template <class T, class C>
bool less_eq_FSet_Lex_Wrapper(const Equality<T>& eq, const Ord<T>& ord,
                              const FSet_Lex_Wrapper<T, C>& a, const FSet_Lex_Wrapper<T, C>& b) {
  return less_eq_list(eq, ord, sorted_list_of_set(a.set), sorted_list_of_set(b.set));
}
// The composed forms.
template <class T, class C>
bool less_FSet_Lex_Wrapper(const FSet_Lex_Wrapper<T, C>& a, const FSet_Lex_Wrapper<T, C>& b) {
  return comparator_fset_lex(a.set, b.set) == Ordera::Lt;
}
template <class T, class C>
bool less_eq_FSet_Lex_Wrapper(const FSet_Lex_Wrapper<T, C>& a, const FSet_Lex_Wrapper<T, C>& b) {
  return comparator_fset_lex(a.set, b.set) != Ordera::Gt;
}

// The order record of wrapped sets over the element equality and order record.
template <class T, class C = Compare<T>>
Ord<FSet_Lex_Wrapper<T, C>> ord_FSet_Lex_Wrapper(Equality<T> eq, Ord<T> ord) {
  return Ord<FSet_Lex_Wrapper<T, C>>{
      [=](const FSet_Lex_Wrapper<T, C>& a, const FSet_Lex_Wrapper<T, C>& b) {
        return less_eq_FSet_Lex_Wrapper(eq, ord, a, b);
      },
      [=](const FSet_Lex_Wrapper<T, C>& a, const FSet_Lex_Wrapper<T, C>& b) {
        return less_FSet_Lex_Wrapper(eq, ord, a, b);
      }};
}

// The finite-universe flag of wrapped sets: the element type's flag, passed through.
constexpr bool finite_UNIV_FSet_Lex_Wrapper(bool element_flag) noexcept { return element_flag; }

// The container set order of plain sets used as keys, with the element's strict order and its
// mirror given explicitly: less(x, y) and greater(x, y) = less(y, x).
template <class T, class C, class Less>
Ordera ccompare_set_by(const Less& less_elem, const FSet<T, C>& a, const FSet<T, C>& b) {
  if (a.same_object(b)) return Ordera::Eqa;
  if (!a.is_finite() || !b.is_finite()) fatal(fset_detail::kSortedListText);
  const auto& xs = a.elements();
  const auto& ys = b.elements();
  std::size_t i = 0, j = 0;
  for (;; ++i, ++j) {
    if (i == xs.size()) {
      if (j < ys.size()) return Ordera::Lt;
      break;
    }
    if (j == ys.size()) break;
    if (less_elem(ys[j], xs[i])) return Ordera::Lt; // x greater than y: a precedes b
    if (less_elem(xs[i], ys[j])) break;             // y greater than x: a does not precede b
  }
  return set_eq(a, b) ? Ordera::Eqa : Ordera::Gt;
}

} // namespace quorlin::zep
