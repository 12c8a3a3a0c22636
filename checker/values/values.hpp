// The checker's value types and their orderings (subsystem 1): one header for all of them.
//
// Invariants (details in each included header):
// - Every value is immutable and shared; equality and comparison never copy, take a constant-time
//   shortcut for one shared object, and are iterative for tree-shaped values.
// - Orders compose through `quorlin::Compare<T>`: pairs, tuples, optional values, vectors,
//   `Sum`, sets, rules and terms; `compare(a, b)` answers `Lt`, `Eqa` or `Gt`.
// - Plain `FSet` keys use the container set order; `FSet_Lex_Wrapper` / `Fset` the
//   lexicographic order of their ascending element lists.
//
//   basic.hpp      Ordera, Sum (Inl/Inr), Nothing, Ord, comparator_* / less_*
//   symbol.hpp     Symbol (checker symbols)
//   small.hpp      Cl_states, Ftrs, Pos_step, Ext_step, Claim, Equivalence, Info
//   terms.hpp      Term, Bot_term, Terma
//   ta_rule.hpp    Ta_rule / TA_rule, Ta / TA, Reg
//   relations.hpp  Gtt_rel, Rr1_rel, Rr2_rel
//   formulas.hpp   Formula, Form, Form_list_aci, Inference, Certificate
//   lex_set.hpp    FSet_Lex_Wrapper / Fset
#pragma once

#include "base/compare.hpp"
#include "base/fset.hpp"
#include "base/nat.hpp"
#include "checker/values/basic.hpp"
#include "checker/values/formulas.hpp"
#include "checker/values/lex_set.hpp"
#include "checker/values/relations.hpp"
#include "checker/values/small.hpp"
#include "checker/values/symbol.hpp"
#include "checker/values/ta_rule.hpp"
#include "checker/values/terms.hpp"
