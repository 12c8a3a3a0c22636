// Named operations the checker does not call, kept for tests and callers that want them by name.
#pragma once

#include "checker/automata/lists_of_length.hpp"

#include <utility>
#include <vector>

namespace quorlin::zep {

// nat_count_list(S, n) = lists_of_length(S, n).
template <class T, class C>
FSet<std::vector<T>> nat_count_list(const FSet<T, C>& s, const Nat& n) {
  return lists_of_length(s, n);
}
// argument_lists(xs, n): lists_of_length over the elements of a list.
template <class T>
FSet<std::vector<T>> argument_lists(const std::vector<T>& xs, const Nat& n) {
  return lists_of_length(FSet<T>::from_list(xs), n);
}

// insert_inr_pair((p, q)): the function A -> insert((Inr p, Inr q), A) on sets of pairs of
// tagged states.
template <class P, class Q>
auto insert_inr_pair(const std::pair<P, Q>& x) {
  return [x](auto set) {
    using E = typename decltype(set)::value_type;
    using L = typename E::first_type;
    using R = typename E::second_type;
    return insert(E(L::Inr(x.first), R::Inr(x.second)), std::move(set));
  };
}

} // namespace quorlin::zep
