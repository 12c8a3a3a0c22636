// The forms of formulas that INNFPlus compares: the predicate form of a checker formula, its
// negation normal form, and the ACI normal form with its order. Two formulas are identified by
// INNFPlus when aci_sort(form_to_aci(nnf_form(formula_to_form(.)))) of both are structurally equal.
//
// Invariants:
// - Every walk is iterative (explicit stack) and maps a subexpression shared by several parents
//   once, so the results keep the input's sharing and cost time linear in its distinct nodes.
// - Predicates, relations and argument lists are taken over, never copied deeply.
// - form_to_aci builds its flat lists with hashed membership tests: the lists and their order are
//   those of the element-by-element definition, without its quadratic cost.
#pragma once

#include "checker/values/formulas.hpp"

namespace quorlin::zep {

// Pred(Inl R1Terms, [Vara 0]): the guard put in front of every quantifier body (one shared value).
Form term_guard();

// The predicate form: atoms become predicates over variables, lists become right-nested chains
// ending in the unit, quantifiers are guarded by term_guard.
Form formula_to_form(const Formula& phi);

// The negation normal form of a form, and of its negation.
Form nnf_form(const Form& f);
Form neg_nnf_form(const Form& f);

// Flat duplicate-free conjunctions and disjunctions with the constants absorbed; the input must
// be in negation normal form ("undefined" otherwise).
Form_list_aci form_to_aci(const Form& f);
// Every list sorted, recursively, in the order comparator_form_list_aci.
Form_list_aci aci_sort(const Form_list_aci& f);

// The whole chain that INNFPlus compares.
Form_list_aci formula_normal_form(const Formula& phi);

} // namespace quorlin::zep
