// The shared node of the checker's expression types (relation expressions, formulas, ACI
// formulas). Internal to checker/values: users see the typed handles of relations.hpp and
// formulas.hpp.
//
// Invariants:
// - One node type serves every expression family, so equality, comparison and destruction are
//   one iterative engine (explicit stack): no recursion whose depth the input decides.
// - A node holds up to two children inline; list alternatives and the rarer fields live in one
//   optional side block, so most nodes are one 64-byte allocation.
// - A node is compared as: family, alternative, the "pre" fields (polarity, reference list,
//   pre number), the children as a list (lexicographic), then the "post" fields (position,
//   extension, post numbers, Terma arguments). Every alternative stores its fields in the slots
//   that give its declared left-to-right field order; unused slots hold defaults and are
//   equal between two nodes of one alternative.
// - Two handles of one node are equal at once (constant-time identity shortcut).
#pragma once

#include "checker/values/basic.hpp"
#include "checker/values/small.hpp"
#include "checker/values/terms.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace quorlin::zep::detail {

// Families in the order that makes the predicate `Sum` come out right: Rr1 (Inl) before Rr2.
enum class Family : std::uint8_t { Gtt, Rr1, Rr2, Formula, Form, Aci };

struct ExprNode;
using ExprPtr = std::shared_ptr<const ExprNode>;

// The rarer fields, allocated only by the alternatives that have them.
struct ExprExtra {
  std::vector<Ftrs> refs;     // pre: ARoot, R1NF
  Nat pre_n;                  // pre: R1Proj
  Nat post_n1;                // post: FRR1, FRR2
  Nat post_n2;                // post: FRR2
  std::vector<Terma<>> targs; // post: Pred, Pred_aci
  std::vector<ExprPtr> list;  // the children of FAnd, FOr, And_aci, Or_aci
};

// Extras come from the node pool, like the nodes: a long certificate makes one per atom.
struct ExprExtraDelete {
  void operator()(ExprExtra* p) const noexcept;
};
using ExprExtraPtr = std::unique_ptr<ExprExtra, ExprExtraDelete>;

struct ExprNode {
  Family fam = Family::Gtt;
  std::uint8_t alt = 0;
  bool polarity = false; // pre: Pred_aci
  std::uint8_t pos = 0;  // post: R2GTT_Rel
  std::uint8_t ext = 0;  // post: R2GTT_Rel
  bool is_list = false;  // children in extra->list
  std::uint8_t ninl = 0; // number of inline children (fixed-arity alternatives)
  ExprPtr inl[2];
  ExprExtraPtr extra;

  ExprNode() = default;
  ExprNode(const ExprNode&) = delete;
  ExprNode& operator=(const ExprNode&) = delete;
  ~ExprNode();

  std::size_t kid_count() const noexcept { return is_list ? extra->list.size() : ninl; }
  const ExprPtr* kid_data() const noexcept { return is_list ? extra->list.data() : inl; }
  const ExprPtr& kid(std::size_t i) const noexcept { return kid_data()[i]; }

  const ExprExtra& fields() const noexcept { return extra ? *extra : no_extra(); }
  const std::vector<Ftrs>& refs() const noexcept { return fields().refs; }
  const Nat& pre_n() const noexcept { return fields().pre_n; }
  const Nat& post_n1() const noexcept { return fields().post_n1; }
  const Nat& post_n2() const noexcept { return fields().post_n2; }
  const std::vector<Terma<>>& targs() const noexcept { return fields().targs; }

  static const ExprExtra& no_extra() noexcept;
};

// A fresh node of a family and alternative with at most two children.
std::shared_ptr<ExprNode> new_node(Family fam, std::uint8_t alt,
                                   std::initializer_list<ExprPtr> kids = {});
// A fresh node whose children form a list (FAnd, FOr, And_aci, Or_aci).
std::shared_ptr<ExprNode> new_list_node(Family fam, std::uint8_t alt, std::vector<ExprPtr> kids);
// The extra fields of a fresh node, made on first use.
ExprExtra& extra_of(ExprNode& n);

// Structural comparison (family, alternative, fields left to right); iterative.
Ordera expr_compare(const ExprNode* a, const ExprNode* b);
// Structural equality; iterative; stops at the first difference.
bool expr_equal(const ExprNode* a, const ExprNode* b);

// The typed handles share this base: one pointer to a shared node, never null.
class Expr_handle {
public:
  const ExprNode& node() const noexcept { return *n_; }
  const ExprPtr& ptr() const noexcept { return n_; }
  bool same_object(const Expr_handle& o) const noexcept { return n_ == o.n_; }

protected:
  Expr_handle() = default;
  explicit Expr_handle(ExprPtr n) noexcept : n_(std::move(n)) {}
  ExprPtr n_;
};

} // namespace quorlin::zep::detail

namespace quorlin::zep {

// A read-only view of the children of a node as handles of type H (lists of `FAnd`,
// `And_aci`, ...). Elements are produced by value (a reference-count increment each).
template <class H>
class Expr_list {
public:
  Expr_list(const detail::ExprPtr* p, std::size_t n) noexcept : p_(p), n_(n) {}
  std::size_t size() const noexcept { return n_; }
  bool empty() const noexcept { return n_ == 0; }
  H operator[](std::size_t i) const { return H::from_node(p_[i]); }

  class iterator {
  public:
    using value_type = H;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    explicit iterator(const detail::ExprPtr* p) : p_(p) {}
    H operator*() const { return H::from_node(*p_); }
    iterator& operator++() {
      ++p_;
      return *this;
    }
    iterator operator++(int) {
      iterator t = *this;
      ++p_;
      return t;
    }
    friend bool operator==(const iterator&, const iterator&) = default;

  private:
    const detail::ExprPtr* p_ = nullptr;
  };
  iterator begin() const noexcept { return iterator(p_); }
  iterator end() const noexcept { return iterator(p_ + n_); }

private:
  const detail::ExprPtr* p_;
  std::size_t n_;
};

} // namespace quorlin::zep
