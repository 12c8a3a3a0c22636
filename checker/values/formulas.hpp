// Formulas: the checker's `Formula`, the normal-form shapes `Form` and `Form_list_aci`, and the
// certificate values `Inference`, `Certificate`, steps; with their equalities and the order of
// ACI formulas.
//
// Invariants:
// - `Formula`, `Form` and `Form_list_aci` are handles to shared immutable nodes (expr_node.hpp):
//   copying is O(1); equality and comparison are iterative, constant-time for two handles of one
//   node, and stop at the first difference.
// - Alternatives are declared in their canonical order (`*_alt` enums). `Form` declares
//   `FF` before `TT`; `Form_list_aci` declares `TT_aci` before `FF_aci`.
// - Predicates are `Sum<Rr1_rel, Rr2_rel>` (`Predicate`); `Terma` arguments use the one-valued
//   symbol type `Unit`.
#pragma once

#include "checker/values/relations.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace quorlin::zep {

enum class Formula_alt : std::uint8_t { FRR1, FRR2, FAnd, FOr, FNot, FExists, FForall };
enum class Form_alt : std::uint8_t { FF, TT, Pred, And, Or, Impl, Neg, Forall, Exists };
enum class Aci_alt : std::uint8_t {
  TT_aci,
  FF_aci,
  Pred_aci,
  And_aci,
  Or_aci,
  Forall_aci,
  Exists_aci
};

// The checker's formulas; variables are indices, a quantifier binds variable 0 of its body.
class Formula : public detail::Expr_handle {
public:
  Formula(); // fTrue
  static Formula from_node(detail::ExprPtr n) noexcept { return Formula(std::move(n)); }

  Formula_alt alt() const noexcept { return static_cast<Formula_alt>(node().alt); }
  // FRR1: the set and the variable.
  Rr1_rel rr1() const { return Rr1_rel::from_node(node().kid(0)); }
  const Nat& var() const noexcept { return node().post_n1(); }
  // FRR2: the relation and the two variables.
  Rr2_rel rr2() const { return Rr2_rel::from_node(node().kid(0)); }
  const Nat& var1() const noexcept { return node().post_n1(); }
  const Nat& var2() const noexcept { return node().post_n2(); }
  // FAnd, FOr: the members.
  Expr_list<Formula> list() const noexcept {
    return Expr_list<Formula>(node().kid_data(), node().kid_count());
  }
  // FNot, FExists, FForall: the body.
  Formula body() const { return from_node(node().kid(0)); }

  friend bool operator==(const Formula& a, const Formula& b) {
    return detail::expr_equal(a.n_.get(), b.n_.get());
  }

private:
  explicit Formula(detail::ExprPtr n) noexcept : Expr_handle(std::move(n)) {}
};

// The formula form of the normal forms, over the checker's predicates and `Terma` arguments.
class Form : public detail::Expr_handle {
public:
  Form(); // FF
  static Form from_node(detail::ExprPtr n) noexcept { return Form(std::move(n)); }

  Form_alt alt() const noexcept { return static_cast<Form_alt>(node().alt); }
  // Pred: the predicate and the arguments.
  Predicate pred() const;
  const std::vector<Terma<>>& args() const noexcept { return node().targs(); }
  // And, Or, Impl: the operands; Neg, Forall, Exists: the body.
  Form left() const { return from_node(node().kid(0)); }
  Form right() const { return from_node(node().kid(1)); }
  Form body() const { return from_node(node().kid(0)); }

  friend bool operator==(const Form& a, const Form& b) {
    return detail::expr_equal(a.n_.get(), b.n_.get());
  }

private:
  explicit Form(detail::ExprPtr n) noexcept : Expr_handle(std::move(n)) {}
};

// Formulas in ACI form: lists for conjunction and disjunction.
class Form_list_aci : public detail::Expr_handle {
public:
  Form_list_aci(); // TT_aci
  static Form_list_aci from_node(detail::ExprPtr n) noexcept { return Form_list_aci(std::move(n)); }

  Aci_alt alt() const noexcept { return static_cast<Aci_alt>(node().alt); }
  // Pred_aci: polarity (true: not negated), predicate, arguments.
  bool polarity() const noexcept { return node().polarity; }
  Predicate pred() const;
  const std::vector<Terma<>>& args() const noexcept { return node().targs(); }
  // And_aci, Or_aci: the members.
  Expr_list<Form_list_aci> list() const noexcept {
    return Expr_list<Form_list_aci>(node().kid_data(), node().kid_count());
  }
  // Forall_aci, Exists_aci: the body.
  Form_list_aci body() const { return from_node(node().kid(0)); }

  friend bool operator==(const Form_list_aci& a, const Form_list_aci& b) {
    return detail::expr_equal(a.n_.get(), b.n_.get());
  }

private:
  explicit Form_list_aci(detail::ExprPtr n) noexcept : Expr_handle(std::move(n)) {}
};

// ---- Constructors ----------------------------------------------------------------------------

Formula FRR1(const Rr1_rel& s, Nat var);
Formula FRR2(const Rr2_rel& r, Nat var1, Nat var2);
Formula FAnd(const std::vector<Formula>& fs);
Formula FOr(const std::vector<Formula>& fs);
Formula FNot(const Formula& f);
Formula FExists(const Formula& f);
Formula FForall(const Formula& f);
// fTrue = FAnd [], fFalse = FOr [] (one shared instance each).
Formula fTrue();
Formula fFalse();

// The shared FF and TT.
Form FF();
Form TT();
Form Pred(const Predicate& p, std::vector<Terma<>> args);
Form And(const Form& a, const Form& b);
Form Or(const Form& a, const Form& b);
Form Impl(const Form& a, const Form& b);
Form Neg(const Form& a);
Form Forall(const Form& a);
Form Exists(const Form& a);

// The shared TT_aci and FF_aci.
Form_list_aci TT_aci();
Form_list_aci FF_aci();
Form_list_aci Pred_aci(bool polarity, const Predicate& p, std::vector<Terma<>> args);
Form_list_aci And_aci(const std::vector<Form_list_aci>& fs);
Form_list_aci Or_aci(const std::vector<Form_list_aci>& fs);
Form_list_aci Forall_aci(const Form_list_aci& f);
Form_list_aci Exists_aci(const Form_list_aci& f);

// ---- Equality --------------------------------------------------------------------------------

inline bool equal_formula(const Formula& a, const Formula& b) { return a == b; }
inline bool equal_form_list_aci(const Form_list_aci& a, const Form_list_aci& b) { return a == b; }

// ---- Order of ACI formulas -------------------------------------------------------------------

inline Ordera comparator_form_list_aci(const Form_list_aci& a, const Form_list_aci& b) {
  return detail::expr_compare(&a.node(), &b.node());
}
inline bool less_form_list_aci(const Form_list_aci& a, const Form_list_aci& b) {
  return comparator_form_list_aci(a, b) == Ordera::Lt;
}

// ---- Certificates -------------------------------------------------------------------------------

enum class Inference_alt : std::uint8_t {
  IRR1,
  IRR2,
  IAnd,
  IOr,
  INot,
  IExists,
  IRename,
  INNFPlus,
  IRepl
};

// An inference of a certificate step. Fields by alternative:
// IRR1 (rr1, n1), IRR2 (rr2, n1, n2), IAnd / IOr (nums), INot / IExists / INNFPlus (n1),
// IRename (n1 = premise, nums), IRepl (equivalence, nums, n1 = premise).
struct Inference {
  Inference_alt alt = Inference_alt::IAnd;
  Rr1_rel rr1;
  Rr2_rel rr2;
  Nat n1;
  Nat n2;
  std::vector<Nat> nums;
  Equivalence equivalence = EDistribAndOr;

  // IRR1: the variable; IRR2: the variables; single-premise alternatives: the premise.
  const Nat& var() const noexcept { return n1; }
  const Nat& var1() const noexcept { return n1; }
  const Nat& var2() const noexcept { return n2; }
  const Nat& premise() const noexcept { return n1; }
  // IAnd / IOr: the premises; IRename / IRepl: the list of numbers.
  const std::vector<Nat>& premises() const noexcept { return nums; }
  const std::vector<Nat>& numbers() const noexcept { return nums; }

  friend bool operator==(const Inference& a, const Inference& b);
};

Inference IRR1(const Rr1_rel& s, Nat var);
Inference IRR2(const Rr2_rel& r, Nat var1, Nat var2);
Inference IAnd(std::vector<Nat> premises);
Inference IOr(std::vector<Nat> premises);
Inference INot(Nat premise);
Inference IExists(Nat premise);
Inference IRename(Nat premise, std::vector<Nat> vars);
Inference INNFPlus(Nat premise);
Inference IRepl(Equivalence e, std::vector<Nat> nums, Nat premise);

// A step: (index, (inference, (formula, infos))).
using Step = std::pair<Nat, std::pair<Inference, std::pair<Formula, std::vector<Info>>>>;
inline Step make_step(Nat index, Inference inf, Formula f, std::vector<Info> infos) {
  return Step(std::move(index),
              std::make_pair(std::move(inf), std::make_pair(std::move(f), std::move(infos))));
}

struct Certificate {
  std::vector<Step> steps;
  Claim claim = Emptya;
  Nat final_step; // the index of the concluding step

  friend bool operator==(const Certificate&, const Certificate&) = default;
};

} // namespace quorlin::zep

template <>
struct quorlin::Compare<quorlin::zep::Form_list_aci> {
  Ordera operator()(const zep::Form_list_aci& a, const zep::Form_list_aci& b) const {
    return zep::comparator_form_list_aci(a, b);
  }
};
template <>
struct quorlin::Compare<quorlin::zep::Formula> {
  Ordera operator()(const zep::Formula& a, const zep::Formula& b) const {
    return zep::detail::expr_compare(&a.node(), &b.node());
  }
};
template <>
struct quorlin::Compare<quorlin::zep::Form> {
  Ordera operator()(const zep::Form& a, const zep::Form& b) const {
    return zep::detail::expr_compare(&a.node(), &b.node());
  }
};
