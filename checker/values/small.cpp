/*
 * Answers the open-interval question for Cl_states by listing the cases, an absent bound being
 * unlimited.
 */
#include "checker/values/small.hpp"

namespace quorlin::zep {

bool cproper_interval_cl_states(const std::optional<Cl_states>& lo,
                                const std::optional<Cl_states>& hi) noexcept {
  if (!lo && !hi) return true;
  if (!lo) return *hi != Cl_state;
  if (!hi) return *lo != Fin_clstate;
  // Bounds must differ by two or more: 0 and 2 enclose 1.
  return (*lo == Cl_state && *hi == Fin_state) || (*lo == Cl_state && *hi == Fin_clstate) ||
         (*lo == Tr_state && *hi == Fin_clstate);
}

} // namespace quorlin::zep
