// Lists drawn from a set: all lists of a given length and all insertions of one element into a
// list.
#pragma once

#include "checker/values/basic.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace quorlin::zep {

// lists_of_length(S, n): every list of length n whose elements are members of S; {[]} for n = 0
// (S is not examined then). Built level by level; prepending every element of S, in ascending
// order, to every list of the level below, in ascending order, yields the lists in ascending
// order directly.
template <class T, class C>
FSet<std::vector<T>> lists_of_length(const FSet<T, C>& s, const Nat& n) {
  std::vector<std::vector<T>> level{std::vector<T>{}};
  if (n.is_zero()) return FSet<std::vector<T>>::from_sorted_unique(std::move(level));
  const std::vector<T>& xs = s.elements();
  const std::size_t len = n.to_size();
  for (std::size_t k = 0; k < len; ++k) {
    if (xs.empty()) return FSet<std::vector<T>>();
    std::vector<std::vector<T>> next;
    next.reserve(level.size() * xs.size());
    for (const T& y : xs)
      for (const auto& l : level) {
        std::vector<T> v;
        v.reserve(l.size() + 1);
        v.push_back(y);
        v.insert(v.end(), l.begin(), l.end());
        next.push_back(std::move(v));
      }
    level = std::move(next);
  }
  return FSet<std::vector<T>>::from_list(std::move(level));
}

// insertions_into_list(x, ys): the lists ys[0..i) ++ [x] ++ ys[i..) for i = 0 .. |ys|.
template <class T>
FSet<std::vector<T>> insertions_into_list(const T& x, const std::vector<T>& ys) {
  std::vector<std::vector<T>> out;
  out.reserve(ys.size() + 1);
  for (std::size_t i = 0; i <= ys.size(); ++i) {
    std::vector<T> v;
    v.reserve(ys.size() + 1);
    v.insert(v.end(), ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(i));
    v.push_back(x);
    v.insert(v.end(), ys.begin() + static_cast<std::ptrdiff_t>(i), ys.end());
    out.push_back(std::move(v));
  }
  return FSet<std::vector<T>>::from_list(std::move(out));
}
template <class T>
FSet<std::vector<T>> insertions_at_all_positions(const T& x, const std::vector<T>& ys) {
  return insertions_into_list(x, ys);
}

} // namespace quorlin::zep
