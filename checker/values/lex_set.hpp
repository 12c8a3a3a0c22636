// Finite sets as ordered values: wrapped sets (lexicographic) and plain set keys (container order).
//
// Invariants:
// - `FSet_Lex_Wrapper<T>` (alternative `Wrapp`) holds a finite set and nothing else; wrapping
//   and unwrapping cost a reference-count increment. `Fset<T>` (alternative `Abs_fset`) is the
//   same type: both are ordered lexicographically by their ascending element lists.
// - A plain `FSet<T>` used as a key follows the container set order instead (`ccompare_set`,
//   base/fset.hpp): {2} before {1, 2}, while the lexicographic order puts {1, 2} before {2}.
// - Equality of wrapped sets is `set_eq`.
// - `cproper_interval_FSet_Lex_Wrapper` is a fatal stub; no set operation of ours calls it.
#pragma once

#include "checker/values/basic.hpp"

#include <optional>
#include <vector>

namespace quorlin::zep {

template <class T, class C = Compare<T>>
struct FSet_Lex_Wrapper {
  FSet<T, C> set;

  friend bool operator==(const FSet_Lex_Wrapper& a, const FSet_Lex_Wrapper& b) {
    return set_eq(a.set, b.set);
  }
};

// Fset is the same ordered set type.
template <class T, class C = Compare<T>>
using Fset = FSet_Lex_Wrapper<T, C>;

template <class T, class C>
FSet_Lex_Wrapper<T, C> Wrapp(FSet<T, C> s) {
  return FSet_Lex_Wrapper<T, C>{std::move(s)};
}

// The comparator of wrapped finite sets: lexicographic over the ascending element lists; Eqa
// exactly for equal sets. One walk that stops at the first difference gives the answers that
// two `less_list` walks (one in each direction) would give.
template <class T, class C>
Ordera comparator_fset_lex(const FSet<T, C>& a, const FSet<T, C>& b) {
  if (a.same_object(b)) return Ordera::Eqa;
  if (!a.is_finite() || !b.is_finite()) fatal(fset_detail::kSortedListText);
  const auto& xs = a.elements();
  const auto& ys = b.elements();
  return quorlin::comparator_list_range(xs.begin(), xs.end(), ys.begin(), ys.end(), C{});
}

// The interval test of wrapped sets: not implemented; every call ends the run.
template <class T, class C>
[[noreturn]] bool cproper_interval_FSet_Lex_Wrapper(const std::optional<FSet_Lex_Wrapper<T, C>>&,
                                                    const std::optional<FSet_Lex_Wrapper<T, C>>&) {
  fatal("cproper_interval_FSet_Lex_Wrapper");
}

} // namespace quorlin::zep

template <class T, class C>
struct quorlin::Compare<quorlin::zep::FSet_Lex_Wrapper<T, C>> {
  Ordera operator()(const zep::FSet_Lex_Wrapper<T, C>& a,
                    const zep::FSet_Lex_Wrapper<T, C>& b) const {
    return zep::comparator_fset_lex(a.set, b.set);
  }
};

template <class T, class C>
struct quorlin::zep::CProperInterval<quorlin::zep::FSet_Lex_Wrapper<T, C>> {
  bool operator()(const std::optional<FSet_Lex_Wrapper<T, C>>& lo,
                  const std::optional<FSet_Lex_Wrapper<T, C>>& hi) const {
    return cproper_interval_FSet_Lex_Wrapper(lo, hi);
  }
};
