// Hash-consing of expression nodes: values built apart that are equal become one shared node.
//
// A certificate states the same formulas and relations in step after step; held once, they cost
// their memory once, and the checker's equalities and memo tables meet one node (equal at once)
// instead of equal copies.
//
// Invariants:
// - Nodes are compared shallowly: their own fields, and their children by identity. A node whose
//   children are the interner's own (intern bottom-up) is therefore found exactly when an equal
//   value is held; a node with other children is found only when they are the same nodes, so
//   interning never merges two values that differ.
// - The interner holds every node it returns, for as long as it lives.
#pragma once

#include "checker/values/expr_node.hpp"
#include "checker/values/interner.hpp"

#include <cstddef>

namespace quorlin::zep::detail {

class Expr_interner {
public:
  // The held node equal to `n` (shallowly, see above), else `n` itself, now held.
  ExprPtr intern(const ExprPtr& n) { return nodes_.value(nodes_.intern(n)); }
  template <class H>
  H intern(const H& h) {
    return H::from_node(intern(h.ptr()));
  }
  std::size_t size() const noexcept { return nodes_.size(); }

private:
  struct Shallow_hash {
    std::size_t operator()(const ExprPtr& n) const noexcept;
  };
  struct Shallow_equal {
    bool operator()(const ExprPtr& a, const ExprPtr& b) const noexcept;
  };
  Interner<ExprPtr, Shallow_hash, Shallow_equal> nodes_;
};

} // namespace quorlin::zep::detail
