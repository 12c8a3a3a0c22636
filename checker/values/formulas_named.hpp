// Named operations on formulas that the checker does not call, kept for tests and callers that
// want them by name.
#pragma once

#include "checker/values/formulas.hpp"

#include <cstddef>
#include <vector>

namespace quorlin::zep {

// ---- Equality --------------------------------------------------------------------------------

inline bool not_equal_formula(const Formula& a, const Formula& b) { return !(a == b); }
// The given-list form: equal_formula(FAnd(list), b) without building the FAnd.
inline bool equal_formula_fand(const std::vector<Formula>& list, const Formula& b) {
  if (b.alt() != Formula_alt::FAnd) return false;
  if (b.node().kid_count() != list.size()) return false;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!detail::expr_equal(&list[i].node(), b.node().kid(i).get())) return false;
  return true;
}
inline bool equal_form(const Form& a, const Form& b) { return a == b; }
inline bool not_equal_form_list_aci(const Form_list_aci& a, const Form_list_aci& b) {
  return !(a == b);
}
// The six-field form: equal_form_list_aci of two Pred_aci values given by their fields.
inline bool equal_form_list_aci_pred(bool pol1, const Predicate& p1,
                                     const std::vector<Terma<>>& args1, bool pol2,
                                     const Predicate& p2, const std::vector<Terma<>>& args2) {
  if (pol1 != pol2) return false;
  if (!(p1 == p2)) return false;
  if (args1.size() != args2.size()) return false;
  for (std::size_t i = 0; i < args1.size(); ++i)
    if (!(args1[i] == args2[i])) return false;
  return true;
}

// ---- Order of ACI formulas -------------------------------------------------------------------

inline bool less_eq_form_list_aci(const Form_list_aci& a, const Form_list_aci& b) {
  return comparator_form_list_aci(a, b) != Ordera::Gt;
}
inline Ord<Form_list_aci> ord_form_list_aci() {
  return Ord<Form_list_aci>{&less_eq_form_list_aci, &less_form_list_aci};
}

} // namespace quorlin::zep
