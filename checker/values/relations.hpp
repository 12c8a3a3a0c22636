// Relation expressions: `Gtt_rel`, `Rr1_rel`, `Rr2_rel` over `Ftrs` references, with their
// equality and order.
//
// Invariants:
// - Each type is a handle to a shared immutable node (expr_node.hpp); copying is O(1).
// - Alternatives are declared in their canonical order (the `*_alt` enums), which is the
//   order the comparators use.
// - Equality and comparison are iterative, constant-time for two handles of one node, and stop
//   at the first difference.
// - The checker uses only `Ftrs` references, so the types are fixed to them.
#pragma once

#include "checker/values/expr_node.hpp"

#include <cstdint>
#include <vector>

namespace quorlin::zep {

class Gtt_rel;
class Rr1_rel;
class Rr2_rel;

enum class Gtt_alt : std::uint8_t { ARoot, GInv, AUnion, ATrancl, GTrancl, AComp, GComp };
enum class Rr1_alt : std::uint8_t { R1Terms, R1NF, R1Inf, R1Proj, R1Union, R1Inter, R1Diff };
enum class Rr2_alt : std::uint8_t {
  R2GTT_Rel,
  R2Diag,
  R2Prod,
  R2Inv,
  R2Union,
  R2Inter,
  R2Diff,
  R2Comp
};

// Ground-tree-transducer expressions.
class Gtt_rel : public detail::Expr_handle {
public:
  Gtt_rel(); // ARoot of the empty list
  static Gtt_rel from_node(detail::ExprPtr n) noexcept { return Gtt_rel(std::move(n)); }

  Gtt_alt alt() const noexcept { return static_cast<Gtt_alt>(node().alt); }
  // ARoot: the references.
  const std::vector<Ftrs>& refs() const noexcept { return node().refs(); }
  // GInv, ATrancl, GTrancl: the operand.
  Gtt_rel arg() const { return from_node(node().kid(0)); }
  // AUnion, AComp, GComp: the operands.
  Gtt_rel left() const { return from_node(node().kid(0)); }
  Gtt_rel right() const { return from_node(node().kid(1)); }

  friend bool operator==(const Gtt_rel& a, const Gtt_rel& b) {
    return detail::expr_equal(a.n_.get(), b.n_.get());
  }

private:
  explicit Gtt_rel(detail::ExprPtr n) noexcept : Expr_handle(std::move(n)) {}
};

// Sets of ground terms.
class Rr1_rel : public detail::Expr_handle {
public:
  Rr1_rel(); // R1Terms
  static Rr1_rel from_node(detail::ExprPtr n) noexcept { return Rr1_rel(std::move(n)); }

  Rr1_alt alt() const noexcept { return static_cast<Rr1_alt>(node().alt); }
  // R1NF: the references.
  const std::vector<Ftrs>& refs() const noexcept { return node().refs(); }
  // R1Proj: the component number (0 selects the first component).
  const Nat& component() const noexcept { return node().pre_n(); }
  // R1Inf, R1Proj: the relation.
  Rr2_rel rr2() const;
  // R1Union, R1Inter, R1Diff: the operands.
  Rr1_rel left() const { return from_node(node().kid(0)); }
  Rr1_rel right() const { return from_node(node().kid(1)); }

  friend bool operator==(const Rr1_rel& a, const Rr1_rel& b) {
    return detail::expr_equal(a.n_.get(), b.n_.get());
  }

private:
  explicit Rr1_rel(detail::ExprPtr n) noexcept : Expr_handle(std::move(n)) {}
};

// Binary relations on ground terms.
class Rr2_rel : public detail::Expr_handle {
public:
  Rr2_rel(); // r2Eq
  static Rr2_rel from_node(detail::ExprPtr n) noexcept { return Rr2_rel(std::move(n)); }

  Rr2_alt alt() const noexcept { return static_cast<Rr2_alt>(node().alt); }
  // R2GTT_Rel: the transducer, the position and the extension.
  Gtt_rel gtt() const { return Gtt_rel::from_node(node().kid(0)); }
  Pos_step pos() const noexcept { return static_cast<Pos_step>(node().pos); }
  Ext_step ext() const noexcept { return static_cast<Ext_step>(node().ext); }
  // R2Diag: the set; R2Prod: the two sets.
  Rr1_rel rr1() const { return Rr1_rel::from_node(node().kid(0)); }
  Rr1_rel rr1_left() const { return Rr1_rel::from_node(node().kid(0)); }
  Rr1_rel rr1_right() const { return Rr1_rel::from_node(node().kid(1)); }
  // R2Inv: the operand; R2Union, R2Inter, R2Diff, R2Comp: the operands.
  Rr2_rel arg() const { return from_node(node().kid(0)); }
  Rr2_rel left() const { return from_node(node().kid(0)); }
  Rr2_rel right() const { return from_node(node().kid(1)); }

  friend bool operator==(const Rr2_rel& a, const Rr2_rel& b) {
    return detail::expr_equal(a.n_.get(), b.n_.get());
  }

private:
  explicit Rr2_rel(detail::ExprPtr n) noexcept : Expr_handle(std::move(n)) {}
};

inline Rr2_rel Rr1_rel::rr2() const { return Rr2_rel::from_node(node().kid(0)); }

// ---- Constructors (fields in declaration order) ------------------------------------------------

Gtt_rel ARoot(std::vector<Ftrs> refs);
Gtt_rel GInv(const Gtt_rel& g);
Gtt_rel AUnion(const Gtt_rel& a, const Gtt_rel& b);
Gtt_rel ATrancl(const Gtt_rel& g);
Gtt_rel GTrancl(const Gtt_rel& g);
Gtt_rel AComp(const Gtt_rel& a, const Gtt_rel& b);
Gtt_rel GComp(const Gtt_rel& a, const Gtt_rel& b);

// The one shared R1Terms.
Rr1_rel R1Terms();
Rr1_rel R1NF(std::vector<Ftrs> refs);
Rr1_rel R1Inf(const Rr2_rel& r);
Rr1_rel R1Proj(Nat component, const Rr2_rel& r);
Rr1_rel R1Union(const Rr1_rel& a, const Rr1_rel& b);
Rr1_rel R1Inter(const Rr1_rel& a, const Rr1_rel& b);
Rr1_rel R1Diff(const Rr1_rel& a, const Rr1_rel& b);

Rr2_rel R2GTT_Rel(const Gtt_rel& g, Pos_step pos, Ext_step ext);
Rr2_rel R2Diag(const Rr1_rel& s);
Rr2_rel R2Prod(const Rr1_rel& a, const Rr1_rel& b);
Rr2_rel R2Inv(const Rr2_rel& r);
Rr2_rel R2Union(const Rr2_rel& a, const Rr2_rel& b);
Rr2_rel R2Inter(const Rr2_rel& a, const Rr2_rel& b);
Rr2_rel R2Diff(const Rr2_rel& a, const Rr2_rel& b);
Rr2_rel R2Comp(const Rr2_rel& a, const Rr2_rel& b);

// r2Eq = R2Diag(R1Terms): the identity relation on all ground terms (one shared instance).
Rr2_rel r2Eq();

// ---- Equality and order ------------------------------------------------------------------------

inline bool equal_rr1_rel(const Rr1_rel& a, const Rr1_rel& b) { return a == b; }
inline bool equal_rr2_rel(const Rr2_rel& a, const Rr2_rel& b) { return a == b; }

// The checker's comparators (reference comparator `compare_ftrs`).
inline Ordera comparator_gtt_rel(const Gtt_rel& a, const Gtt_rel& b) {
  return detail::expr_compare(&a.node(), &b.node());
}
inline Ordera comparator_rr1_rel(const Rr1_rel& a, const Rr1_rel& b) {
  return detail::expr_compare(&a.node(), &b.node());
}
inline Ordera comparator_rr2_rel(const Rr2_rel& a, const Rr2_rel& b) {
  return detail::expr_compare(&a.node(), &b.node());
}

// Predicates of `Pred` / `Pred_aci`: Inl a set, Inr a relation.
using Predicate = Sum<Rr1_rel, Rr2_rel>;

} // namespace quorlin::zep

template <>
struct quorlin::Compare<quorlin::zep::Gtt_rel> {
  Ordera operator()(const zep::Gtt_rel& a, const zep::Gtt_rel& b) const {
    return zep::comparator_gtt_rel(a, b);
  }
};
template <>
struct quorlin::Compare<quorlin::zep::Rr1_rel> {
  Ordera operator()(const zep::Rr1_rel& a, const zep::Rr1_rel& b) const {
    return zep::comparator_rr1_rel(a, b);
  }
};
template <>
struct quorlin::Compare<quorlin::zep::Rr2_rel> {
  Ordera operator()(const zep::Rr2_rel& a, const zep::Rr2_rel& b) const {
    return zep::comparator_rr2_rel(a, b);
  }
};
