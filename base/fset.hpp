// Finite sets, and sets given by a predicate or as a complement.
//
// Invariants:
// - `FSet<T, C>` is an immutable value. A finite set is a sorted, duplicate-free vector under the
//   element comparator C (default `Compare<T>`); its storage is shared, so copying a set is O(1)
//   and the empty set allocates nothing.
// - Two other alternatives exist: `Collect_set` (a set given by a membership predicate) and
//   `Complement` (everything outside a set). They answer `member`, and `inf_set` / `minus_set`
//   with a finite set; the union with them and the complement of them stay symbolic.
//   Any operation that needs their elements ends the run with a fatal error: "image Collect_set"
//   for a predicate set, "set_fold_cfi not supported on Complement" for a complement, and
//   "function sorted_list_of_set" for `sorted_list_of_set` of either.
// - Unions and intersections of finite sets are linear merges; `fset_of_list` sorts once.
// - Equality of sets is equality of their elements; as a key, a plain set follows the container
//   set order (`Compare<FSet>`): the least element of the symmetric difference decides, so a
//   proper subset comes before its supersets. The lexicographic order of wrapped sets is in
//   checker/values.
#pragma once

#include "base/compare.hpp"
#include "base/fatal.hpp"
#include "base/nat.hpp"
#include "base/work_budget.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorlin {

namespace fset_detail {
inline constexpr const char* kCollectText = "image Collect_set";
inline constexpr const char* kComplementText = "set_fold_cfi not supported on Complement";
inline constexpr const char* kSortedListText = "function sorted_list_of_set";
} // namespace fset_detail

template <class T, class C = Compare<T>>
class FSet {
public:
  using value_type = T;
  using comparator = C;
  using const_iterator = typename std::vector<T>::const_iterator;
  using Predicate = std::function<bool(const T&)>;

  enum class Kind : std::uint8_t { Finite, Collect, Complement };

  // The empty finite set.
  FSet() noexcept = default;

  // The finite set of the elements of a vector that is already sorted by C and duplicate-free.
  // Debug builds check the promise, so that a construction that breaks the order fails at once
  // instead of in a later lookup.
  static FSet from_sorted_unique(std::vector<T> sorted) {
#ifndef NDEBUG
    check_sorted_unique(sorted);
#endif
    FSet s;
    if (!sorted.empty()) s.rep_ = make_rep(Kind::Finite, std::move(sorted));
    return s;
  }
  // The finite set of the elements of any vector (sorted, repeated elements kept once).
  static FSet from_list(std::vector<T> xs) {
    sort_unique(xs);
    return from_sorted_unique(std::move(xs));
  }
  // {x}.
  static FSet singleton(T x) {
    std::vector<T> v;
    v.push_back(std::move(x));
    return from_sorted_unique(std::move(v));
  }
  // The set of values for which `p` holds.
  static FSet Collect_set(Predicate p) {
    FSet s;
    auto rep = std::make_shared<Rep>();
    rep->kind = Kind::Collect;
    rep->pred = std::move(p);
    s.rep_ = std::move(rep);
    return s;
  }
  // Every value that is not in `a`.
  static FSet Complement(const FSet& a) {
    if (a.kind() == Kind::Complement) return FSet(a.rep_->inner);
    FSet s;
    auto rep = std::make_shared<Rep>();
    rep->kind = Kind::Complement;
    rep->inner = a.rep_;
    s.rep_ = std::move(rep);
    return s;
  }

  Kind kind() const noexcept { return rep_ ? rep_->kind : Kind::Finite; }
  bool is_finite() const noexcept { return kind() == Kind::Finite; }

  // The ascending elements of a finite set; fatal for the other alternatives.
  const std::vector<T>& elements() const {
    if (!rep_) return empty_vector();
    if (rep_->kind != Kind::Finite) need_elements();
    return rep_->elems;
  }
  std::size_t size() const { return elements().size(); }
  bool empty() const { return elements().empty(); }
  const_iterator begin() const { return elements().begin(); }
  const_iterator end() const { return elements().end(); }

  // Membership; works for every alternative.
  bool contains(const T& x) const {
    if (!rep_) return false;
    switch (rep_->kind) {
    case Kind::Finite:
      return find_sorted(rep_->elems, x);
    case Kind::Collect:
      return rep_->pred(x);
    case Kind::Complement:
      return !FSet(rep_->inner).contains(x);
    }
    return false;
  }

  // Whether both handles share one representation (a constant-time identity test).
  bool same_object(const FSet& other) const noexcept { return rep_ == other.rep_; }

  // Ends the run with the fatal text of this alternative for an operation that needs elements.
  [[noreturn]] void need_elements() const {
    fatal(kind() == Kind::Collect ? fset_detail::kCollectText : fset_detail::kComplementText);
  }

  // The predicate of a `Collect_set`, the complemented set of a `Complement`.
  const Predicate& predicate() const { return rep_->pred; }
  FSet complemented() const { return FSet(rep_->inner); }

  // Sorts by C and keeps one of each run of equal elements (under the default comparator equal
  // elements are identical values).
  static void sort_unique(std::vector<T>& xs) {
    if (xs.size() < 2) return;
    const C c{};
    bool sorted = true;
    for (std::size_t i = 1; i < xs.size(); ++i)
      if (c(xs[i - 1], xs[i]) != Ordera::Lt) {
        sorted = false;
        break;
      }
    if (sorted) return;
    std::sort(xs.begin(), xs.end(),
              [&c](const T& a, const T& b) { return c(a, b) == Ordera::Lt; });
    auto last = std::unique(xs.begin(), xs.end(),
                            [&c](const T& a, const T& b) { return c(a, b) == Ordera::Eqa; });
    xs.erase(last, xs.end());
  }

  // Fatal error unless xs is strictly ascending under C.
  static void check_sorted_unique(const std::vector<T>& xs) {
    const C c{};
    for (std::size_t i = 1; i < xs.size(); ++i)
      if (c(xs[i - 1], xs[i]) != Ordera::Lt)
        fatal("FSet::from_sorted_unique: elements not strictly ascending");
  }

  static bool find_sorted(const std::vector<T>& xs, const T& x) {
    const C c{};
    std::size_t lo = 0, hi = xs.size();
    while (lo < hi) {
      std::size_t mid = lo + (hi - lo) / 2;
      Ordera r = c(xs[mid], x);
      if (r == Ordera::Eqa) return true;
      if (r == Ordera::Lt)
        lo = mid + 1;
      else
        hi = mid;
    }
    return false;
  }

  // Position of the first element not below x.
  static std::size_t lower_bound(const std::vector<T>& xs, const T& x) {
    const C c{};
    std::size_t lo = 0, hi = xs.size();
    while (lo < hi) {
      std::size_t mid = lo + (hi - lo) / 2;
      if (c(xs[mid], x) == Ordera::Lt)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }

  // Unique ownership of the representation: an rvalue set that nobody else shares may be
  // updated in place by `insert` and `remove` (it is not observable).
  bool unshared_finite() const noexcept {
    return rep_ && rep_->kind == Kind::Finite && rep_.use_count() == 1;
  }
  std::vector<T>& mutable_elements() { return const_cast<Rep&>(*rep_).elems; }

private:
  struct Rep {
    Kind kind = Kind::Finite;
    std::vector<T> elems;
    Predicate pred;
    std::shared_ptr<const Rep> inner;
  };

  explicit FSet(std::shared_ptr<const Rep> rep) noexcept : rep_(std::move(rep)) {}

  static std::shared_ptr<const Rep> make_rep(Kind kind, std::vector<T> elems) {
    charge_work(elems.size() + 1);
    auto rep = std::make_shared<Rep>();
    rep->kind = kind;
    rep->elems = std::move(elems);
    return rep;
  }
  static const std::vector<T>& empty_vector() {
    static const std::vector<T> empty;
    return empty;
  }

  std::shared_ptr<const Rep> rep_; // null: the empty finite set
};

// Whether a type is some FSet.
template <class S>
inline constexpr bool is_fset_v = false;
template <class T, class C>
inline constexpr bool is_fset_v<FSet<T, C>> = true;

// ---- Building and listing ----------------------------------------------------------------

// fset_of_list: the set of the elements of a list.
template <class T, class C = Compare<T>>
FSet<T, C> fset_of_list(std::vector<T> xs) {
  return FSet<T, C>::from_list(std::move(xs));
}

// sorted_list_of_set: the ascending element list; fatal "function sorted_list_of_set" for a
// predicate set or a complement.
template <class T, class C>
std::vector<T> sorted_list_of_set(const FSet<T, C>& a) {
  if (!a.is_finite()) fatal(fset_detail::kSortedListText);
  return a.elements();
}

template <class T, class C>
bool member(const std::type_identity_t<T>& x, const FSet<T, C>& a) {
  return a.contains(x);
}

template <class T, class C>
bool is_empty(const FSet<T, C>& a) {
  return a.elements().empty();
}

// card: the number of elements, as a natural number.
template <class T, class C>
Nat card(const FSet<T, C>& a) {
  return Nat(a.elements().size());
}

template <class T, class C, class P>
bool ball(const FSet<T, C>& a, P&& p) {
  for (const T& x : a.elements())
    if (!p(x)) return false;
  return true;
}

template <class T, class C, class P>
bool bex(const FSet<T, C>& a, P&& p) {
  for (const T& x : a.elements())
    if (p(x)) return true;
  return false;
}

// insert x into a (a new set; `a` itself is updated in place only when it is an unshared rvalue).
template <class T, class C>
FSet<T, C> insert(const std::type_identity_t<T>& x, FSet<T, C> a) {
  if (!a.is_finite()) {
    if (a.contains(x)) return a;
    if (a.kind() == FSet<T, C>::Kind::Complement)
      return FSet<T, C>::Complement(remove(x, a.complemented()));
    auto p = a.predicate();
    return FSet<T, C>::Collect_set(
        [p, x](const T& y) { return C{}(x, y) == Ordera::Eqa || p(y); });
  }
  const std::vector<T>& xs = a.elements();
  std::size_t i = FSet<T, C>::lower_bound(xs, x);
  if (i < xs.size() && C{}(xs[i], x) == Ordera::Eqa) return a;
  if (a.unshared_finite()) {
    charge_work(1);
    auto& m = a.mutable_elements();
    m.insert(m.begin() + static_cast<std::ptrdiff_t>(i), x);
    return a;
  }
  std::vector<T> out;
  out.reserve(xs.size() + 1);
  out.insert(out.end(), xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(i));
  out.push_back(x);
  out.insert(out.end(), xs.begin() + static_cast<std::ptrdiff_t>(i), xs.end());
  return FSet<T, C>::from_sorted_unique(std::move(out));
}

// remove x from a.
template <class T, class C>
FSet<T, C> remove(const std::type_identity_t<T>& x, FSet<T, C> a) {
  if (!a.is_finite()) {
    if (!a.contains(x)) return a;
    if (a.kind() == FSet<T, C>::Kind::Complement)
      return FSet<T, C>::Complement(insert(x, a.complemented()));
    auto p = a.predicate();
    return FSet<T, C>::Collect_set(
        [p, x](const T& y) { return C{}(x, y) != Ordera::Eqa && p(y); });
  }
  const std::vector<T>& xs = a.elements();
  std::size_t i = FSet<T, C>::lower_bound(xs, x);
  if (i == xs.size() || C{}(xs[i], x) != Ordera::Eqa) return a;
  if (a.unshared_finite()) {
    auto& m = a.mutable_elements();
    m.erase(m.begin() + static_cast<std::ptrdiff_t>(i));
    return a;
  }
  std::vector<T> out;
  out.reserve(xs.size() - 1);
  out.insert(out.end(), xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(i));
  out.insert(out.end(), xs.begin() + static_cast<std::ptrdiff_t>(i) + 1, xs.end());
  return FSet<T, C>::from_sorted_unique(std::move(out));
}

// filter: the elements of a for which p holds (a predicate set stays a predicate set).
template <class T, class C, class P>
FSet<T, C> filter(P&& p, const FSet<T, C>& a) {
  if (!a.is_finite()) {
    auto q = std::function<bool(const T&)>(std::forward<P>(p));
    return FSet<T, C>::Collect_set([a, q](const T& y) { return q(y) && a.contains(y); });
  }
  std::vector<T> out;
  for (const T& x : a.elements())
    if (p(x)) out.push_back(x);
  if (out.size() == a.elements().size()) return a;
  return FSet<T, C>::from_sorted_unique(std::move(out));
}

// sup_set: union.
template <class T, class C>
FSet<T, C> sup_set(const FSet<T, C>& a, const FSet<T, C>& b) {
  using S = FSet<T, C>;
  if (!a.is_finite() || !b.is_finite()) {
    // A complement absorbs a finite set: (-A) u B = -(A - B).
    if (a.kind() == S::Kind::Complement && b.is_finite())
      return S::Complement(minus_set(a.complemented(), b));
    if (b.kind() == S::Kind::Complement && a.is_finite())
      return S::Complement(minus_set(b.complemented(), a));
    return S::Collect_set([a, b](const T& y) { return a.contains(y) || b.contains(y); });
  }
  if (a.same_object(b) || b.empty()) return a;
  if (a.empty()) return b;
  const auto& xs = a.elements();
  const auto& ys = b.elements();
  const C c{};
  std::vector<T> out;
  out.reserve(xs.size() + ys.size());
  std::size_t i = 0, j = 0;
  while (i < xs.size() && j < ys.size()) {
    Ordera r = c(xs[i], ys[j]);
    if (r == Ordera::Lt) {
      out.push_back(xs[i++]);
    } else if (r == Ordera::Gt) {
      out.push_back(ys[j++]);
    } else {
      out.push_back(xs[i++]);
      ++j;
    }
  }
  out.insert(out.end(), xs.begin() + static_cast<std::ptrdiff_t>(i), xs.end());
  out.insert(out.end(), ys.begin() + static_cast<std::ptrdiff_t>(j), ys.end());
  if (out.size() == xs.size()) return a;
  if (out.size() == ys.size()) return b;
  return S::from_sorted_unique(std::move(out));
}

// inf_set: intersection. A finite set can be intersected with any alternative.
template <class T, class C>
FSet<T, C> inf_set(const FSet<T, C>& a, const FSet<T, C>& b) {
  using S = FSet<T, C>;
  if (!a.is_finite() || !b.is_finite()) {
    if (a.is_finite()) return filter([&b](const T& y) { return b.contains(y); }, a);
    if (b.is_finite()) return filter([&a](const T& y) { return a.contains(y); }, b);
    return S::Collect_set([a, b](const T& y) { return a.contains(y) && b.contains(y); });
  }
  if (a.same_object(b) || a.empty()) return a;
  if (b.empty()) return b;
  const auto& xs = a.elements();
  const auto& ys = b.elements();
  const C c{};
  std::vector<T> out;
  std::size_t i = 0, j = 0;
  while (i < xs.size() && j < ys.size()) {
    Ordera r = c(xs[i], ys[j]);
    if (r == Ordera::Lt) {
      ++i;
    } else if (r == Ordera::Gt) {
      ++j;
    } else {
      out.push_back(xs[i++]);
      ++j;
    }
  }
  if (out.size() == xs.size()) return a;
  if (out.size() == ys.size()) return b;
  return S::from_sorted_unique(std::move(out));
}

// minus_set: difference a - b.
template <class T, class C>
FSet<T, C> minus_set(const FSet<T, C>& a, const FSet<T, C>& b) {
  using S = FSet<T, C>;
  if (!a.is_finite() || !b.is_finite()) {
    if (a.is_finite()) return filter([&b](const T& y) { return !b.contains(y); }, a);
    if (a.kind() == S::Kind::Complement && b.is_finite())
      return S::Complement(sup_set(a.complemented(), b));
    return S::Collect_set([a, b](const T& y) { return a.contains(y) && !b.contains(y); });
  }
  if (a.empty() || b.empty()) return a;
  const auto& xs = a.elements();
  const auto& ys = b.elements();
  const C c{};
  std::vector<T> out;
  std::size_t i = 0, j = 0;
  while (i < xs.size() && j < ys.size()) {
    Ordera r = c(xs[i], ys[j]);
    if (r == Ordera::Lt) {
      out.push_back(xs[i++]);
    } else if (r == Ordera::Gt) {
      ++j;
    } else {
      ++i;
      ++j;
    }
  }
  out.insert(out.end(), xs.begin() + static_cast<std::ptrdiff_t>(i), xs.end());
  if (out.size() == xs.size()) return a;
  return S::from_sorted_unique(std::move(out));
}

// subset_eq: a is a subset of b (a must be finite, or both complements).
template <class T, class C>
bool subset_eq(const FSet<T, C>& a, const FSet<T, C>& b) {
  using S = FSet<T, C>;
  if (a.kind() == S::Kind::Complement && b.kind() == S::Kind::Complement)
    return subset_eq(b.complemented(), a.complemented());
  if (!a.is_finite()) a.need_elements();
  if (a.same_object(b)) return true;
  if (!b.is_finite()) return ball(a, [&b](const T& y) { return b.contains(y); });
  const auto& xs = a.elements();
  const auto& ys = b.elements();
  if (xs.size() > ys.size()) return false;
  const C c{};
  std::size_t j = 0;
  for (const T& x : xs) {
    for (;;) {
      if (j == ys.size()) return false;
      Ordera r = c(ys[j], x);
      if (r == Ordera::Lt) {
        ++j;
        continue;
      }
      if (r == Ordera::Gt) return false;
      ++j;
      break;
    }
  }
  return true;
}

// set_eq: a and b hold the same elements (a subset of b, and then b subset of a).
template <class T, class C>
bool set_eq(const FSet<T, C>& a, const FSet<T, C>& b) {
  if (a.same_object(b)) return true;
  if (a.is_finite() && b.is_finite()) {
    const auto& xs = a.elements();
    const auto& ys = b.elements();
    if (xs.size() != ys.size()) return false;
    const C c{};
    for (std::size_t i = 0; i < xs.size(); ++i)
      if (c(xs[i], ys[i]) != Ordera::Eqa) return false;
    return true;
  }
  return subset_eq(a, b) && subset_eq(b, a);
}

template <class T, class C>
bool operator==(const FSet<T, C>& a, const FSet<T, C>& b) {
  return set_eq(a, b);
}

// image f a: the set of f(x) for x in a, under the result type's own order.
template <class F, class T, class C, class R = std::decay_t<std::invoke_result_t<F&, const T&>>>
FSet<R> image(F&& f, const FSet<T, C>& a) {
  if (!a.is_finite()) a.need_elements();
  std::vector<R> out;
  out.reserve(a.elements().size());
  for (const T& x : a.elements()) out.push_back(f(x));
  return FSet<R>::from_list(std::move(out));
}

// set_fold f a init: f applied to the elements in ascending order, f(x, acc).
template <class T, class C, class F, class Acc>
Acc set_fold(F&& f, const FSet<T, C>& a, Acc acc) {
  for (const T& x : a.elements()) acc = f(x, std::move(acc));
  return acc;
}

// ---- Order of plain sets used as keys ----------------------------------------------------------

// The container set order: a precedes b exactly when the least element of their symmetric
// difference belongs to b (so a proper subset comes before its supersets). Walks both sets in
// ascending order and stops at the first difference; builds nothing.
template <class T, class C>
Ordera ccompare_set(const FSet<T, C>& a, const FSet<T, C>& b) {
  if (a.same_object(b)) return Ordera::Eqa;
  if (!a.is_finite() || !b.is_finite()) fatal(fset_detail::kSortedListText);
  const auto& xs = a.elements();
  const auto& ys = b.elements();
  const C c{};
  std::size_t i = 0, j = 0;
  for (;; ++i, ++j) {
    if (i == xs.size()) return j == ys.size() ? Ordera::Eqa : Ordera::Lt;
    if (j == ys.size()) return Ordera::Gt;
    Ordera r = c(xs[i], ys[j]);
    if (r == Ordera::Gt) return Ordera::Lt; // ys[j] is in b only and below the rest of a
    if (r == Ordera::Lt) return Ordera::Gt;
  }
}

template <class T, class C>
struct Compare<FSet<T, C>> {
  Ordera operator()(const FSet<T, C>& a, const FSet<T, C>& b) const { return ccompare_set(a, b); }
};

} // namespace quorlin
