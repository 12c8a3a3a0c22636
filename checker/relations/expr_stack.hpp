// One explicit-stack evaluation of a relation or term-set expression, shared by the value
// dispatches (dispatch.cpp) and their dense twins (dense_dispatch.cpp). Its depth is the input's;
// operands are built first operand first and each shared node once. The first absent result ends
// the evaluation, so no later operand is built: the result is absent exactly when some reference
// names no given system.
#pragma once

#include "checker/values/relations.hpp"

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlin::zep {

// `Eval` gives `std::optional<Value> set(const Rr1_rel&)` and `relation(const Rr2_rel&)`, which
// read their operands' values through `value`.
template <class Value>
class Expr_stack {
public:
  template <class Eval, class Expr>
  std::optional<Value> run(Eval& eval, const Expr& e) {
    push(e);
    while (!stack_.empty())
      if (!step(eval)) return std::nullopt;
    return std::move(memo_.at(&e.node()));
  }

  const Value& value(const Rr1_rel& e) const { return memo_.at(&e.node()); }
  const Value& value(const Rr2_rel& e) const { return memo_.at(&e.node()); }

private:
  struct Frame {
    bool rr1;
    detail::ExprPtr keep; // holds the node while the frame lives
    bool operands_pushed = false;
  };

  void push(const Rr1_rel& e) { stack_.push_back(Frame{true, e.ptr()}); }
  void push(const Rr2_rel& e) { stack_.push_back(Frame{false, e.ptr()}); }

  // Pushes the operands of a frame's expression, the first one last so that it is built first;
  // false when it has none.
  bool push_operands(const Frame& f) {
    const std::size_t before = stack_.size();
    if (f.rr1) {
      const Rr1_rel e = Rr1_rel::from_node(f.keep);
      switch (e.alt()) {
      case Rr1_alt::R1Union:
      case Rr1_alt::R1Inter:
      case Rr1_alt::R1Diff:
        push(e.right());
        push(e.left());
        break;
      case Rr1_alt::R1Proj:
      case Rr1_alt::R1Inf:
        push(e.rr2());
        break;
      default:
        break;
      }
    } else {
      const Rr2_rel e = Rr2_rel::from_node(f.keep);
      switch (e.alt()) {
      case Rr2_alt::R2Diag:
        push(e.rr1());
        break;
      case Rr2_alt::R2Prod:
        push(e.rr1_right());
        push(e.rr1_left());
        break;
      case Rr2_alt::R2Inv:
        push(e.arg());
        break;
      case Rr2_alt::R2GTT_Rel:
        break;
      default:
        push(e.right());
        push(e.left());
      }
    }
    return stack_.size() != before;
  }

  // Advances the top frame; false when the expression has no result.
  template <class Eval>
  bool step(Eval& eval) {
    Frame& f = stack_.back();
    const detail::ExprNode* node = f.keep.get();
    if (memo_.count(node)) {
      stack_.pop_back();
      return true;
    }
    if (!f.operands_pushed) {
      f.operands_pushed = true;
      if (push_operands(f)) return true; // `f` may have moved
    }
    const Frame top = std::move(stack_.back());
    stack_.pop_back();
    std::optional<Value> out = top.rr1 ? eval.set(Rr1_rel::from_node(top.keep))
                                       : eval.relation(Rr2_rel::from_node(top.keep));
    if (!out) return false;
    memo_.emplace(node, std::move(*out));
    return true;
  }

  std::vector<Frame> stack_;
  std::unordered_map<const detail::ExprNode*, Value> memo_;
};

} // namespace quorlin::zep
