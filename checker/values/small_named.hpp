// Named operations the checker itself does not call, kept for tests and for callers by name.
#pragma once

#include "checker/values/small.hpp"

#include <optional>
#include <utility>

namespace quorlin::zep {

// Cl_states: equality, optional comparator, order and equality records, enumeration.
inline bool equal_cl_states(Cl_states a, Cl_states b) noexcept { return a == b; }
inline bool not_equal_cl_states(Cl_states a, Cl_states b) noexcept { return a != b; }

inline std::optional<Comparator<Cl_states>> ccompare_cl_states() {
  return Comparator<Cl_states>(compare_cl_states);
}

// The order record (less_eq, less) and the equality record of Cl_states.
inline Ord<Cl_states> ord_cl_states() {
  return Ord<Cl_states>{
      [](const Cl_states& a, const Cl_states& b) { return less_eq_cl_states(a, b); },
      [](const Cl_states& a, const Cl_states& b) { return less_cl_states(a, b); }};
}
inline Equal_record<Cl_states> equal_record_cl_states() { return equal_record_for<Cl_states>(); }

// Ascending enumeration; stop at the first value that decides.
template <class P>
bool enum_all_cl_states(P&& p) {
  return CEnum<Cl_states>::all(std::forward<P>(p));
}
template <class P>
bool enum_ex_cl_states(P&& p) {
  return CEnum<Cl_states>::ex(std::forward<P>(p));
}

// Ftrs: equality and its negation.
inline bool equal_ftrs(const Ftrs& a, const Ftrs& b) noexcept { return a == b; }
inline bool not_equal_ftrs(const Ftrs& a, const Ftrs& b) noexcept { return !(a == b); }

} // namespace quorlin::zep
