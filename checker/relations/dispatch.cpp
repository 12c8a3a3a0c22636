// The two mutually recursive dispatches: relation expressions into pair automata, term-set
// expressions into term-set automata.
//
// Both run as one explicit-stack evaluation over the expression (its depth is the input's), with
// the operands built first operand first. Absence travels up through every enclosing case, so
// the first absent operand ends the whole evaluation. Results are remembered per shared node, so
// an expression with shared subexpressions is compiled once per distinct node.
#include "base/stats.hpp"
#include "checker/automata/gtt_lookup.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/trim.hpp"
#include "checker/relations/composition.hpp"
#include "checker/relations/difference.hpp"
#include "checker/relations/gtt.hpp"
#include "checker/relations/pair_ops.hpp"
#include "checker/relations/relations.hpp"
#include "checker/relations/steps.hpp"
#include "checker/relations/term_sets.hpp"
#include "checker/relations/tuple.hpp"

#include <cstddef>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace quorlin::zep {

// ---- The dispatches -----------------------------------------------------------------------------

namespace {

// One evaluation over an expression of either family.
class Evaluator {
public:
  Evaluator(const Signature& sig, const Rule_sets& rs) : sig_(sig), rs_(rs) {}

  template <class Expr>
  auto run(const Expr& e) {
    using Result = std::conditional_t<std::is_same_v<Expr, Rr1_rel>, Rr1_reg, Rr2_reg>;
    push(e);
    while (!frames_.empty()) {
      if (!step()) return std::optional<Result>();
    }
    return std::optional<Result>(std::get<Result>(std::move(values_.back())));
  }

private:
  using Value = std::variant<Rr1_reg, Rr2_reg>;
  struct Frame {
    bool rr1;
    const detail::ExprNode* node;
    detail::ExprPtr keep; // holds the node while the frame lives
    int stage = 0;
  };

  void push(const Rr1_rel& e) { frames_.push_back(Frame{true, &e.node(), e.ptr()}); }
  void push(const Rr2_rel& e) { frames_.push_back(Frame{false, &e.node(), e.ptr()}); }

  // Pushes an operand, or its remembered value; true when a value was pushed.
  template <class Expr>
  bool operand(const Expr& e) {
    auto it = memo_.find(&e.node());
    if (it == memo_.end()) {
      push(e);
      return false;
    }
    values_.push_back(it->second);
    return true;
  }

  template <class T>
  T pop() {
    T v = std::get<T>(std::move(values_.back()));
    values_.pop_back();
    return v;
  }

  // Finishes the top frame with its value.
  template <class T>
  void done(T v) {
    memo_.emplace(frames_.back().node, Value(v));
    frames_.pop_back();
    values_.push_back(Value(std::move(v)));
  }

  // Advances the top frame; false when the expression has no result.
  bool step() {
    Frame& f = frames_.back();
    if (f.stage == 0) {
      if (auto it = memo_.find(f.node); it != memo_.end()) {
        frames_.pop_back();
        values_.push_back(it->second);
        return true;
      }
    }
    return f.rr1 ? step_rr1(Rr1_rel::from_node(f.keep)) : step_rr2(Rr2_rel::from_node(f.keep));
  }

  // Two operands of one family built in order (stages 0 and 1), combined at stage 2 into a value
  // of either family; the operands are pushed one at a time so that the second is not built when
  // the first has no result.
  template <class Expr, class Combine>
  void binary(const Expr& left, const Expr& right, const Combine& combine) {
    Frame& f = frames_.back();
    if (f.stage == 0) {
      f.stage = 1;
      operand(left);
      return;
    }
    if (f.stage == 1) {
      f.stage = 2;
      operand(right);
      return;
    }
    using T = std::conditional_t<std::is_same_v<Expr, Rr1_rel>, Rr1_reg, Rr2_reg>;
    T b = pop<T>();
    T a = pop<T>();
    done(combine(a, b));
  }
  // One operand (of either family), then the construction.
  template <class Expr, class Build>
  void unary(const Expr& arg, const Build& build) {
    Frame& f = frames_.back();
    if (f.stage == 0) {
      f.stage = 1;
      operand(arg);
      return;
    }
    using T = std::conditional_t<std::is_same_v<Expr, Rr1_rel>, Rr1_reg, Rr2_reg>;
    done(build(pop<T>()));
  }

  bool step_rr1(const Rr1_rel& e) {
    switch (e.alt()) {
    case Rr1_alt::R1Terms:
      done(terms_reg(sig_));
      return true;
    case Rr1_alt::R1NF: {
      const auto rules = gtt_index_lookup(rs_, e.refs());
      if (!rules) return false;
      done(nf_reg(sig_, *rules));
      return true;
    }
    case Rr1_alt::R1Inf:
      unary(e.rr2(), [](const Rr2_reg& a) { return inf_reg(a); });
      return true;
    case Rr1_alt::R1Proj: {
      const Nat k = e.component();
      unary(e.rr2(), [&k](const Rr2_reg& a) { return proj_reg(k, a); });
      return true;
    }
    case Rr1_alt::R1Union:
      binary(e.left(), e.right(), rr1_union_reg);
      return true;
    case Rr1_alt::R1Inter:
      binary(e.left(), e.right(), inter_reg);
      return true;
    case Rr1_alt::R1Diff:
      binary(e.left(), e.right(), rr1_difference_reg);
      return true;
    }
    return false;
  }

  bool step_rr2(const Rr2_rel& e) {
    switch (e.alt()) {
    case Rr2_alt::R2GTT_Rel: {
      const std::optional<Gtt> g = build_gtt_pair(sig_, rs_, e.gtt());
      if (!g) return false;
      done(gtt_step_reg(sig_, *g, e.pos(), e.ext()));
      return true;
    }
    case Rr2_alt::R2Diag:
      unary(e.rr1(), [](const Rr1_reg& a) { return diagonal_reg(a); });
      return true;
    case Rr2_alt::R2Prod:
      binary(e.rr1_left(), e.rr1_right(),
             [](const Rr1_reg& a, const Rr1_reg& b) { return product_pair_reg(a, b); });
      return true;
    case Rr2_alt::R2Inv:
      unary(e.arg(), [](const Rr2_reg& a) { return inverse_reg(a); });
      return true;
    case Rr2_alt::R2Union:
      binary(e.left(), e.right(), union_pair_reg);
      return true;
    case Rr2_alt::R2Inter:
      binary(e.left(), e.right(), inter_pair_reg);
      return true;
    case Rr2_alt::R2Diff:
      binary(e.left(), e.right(),
             [](const Rr2_reg& a, const Rr2_reg& b) { return rr2_difference(a, b); });
      return true;
    case Rr2_alt::R2Comp:
      binary(e.left(), e.right(),
             [this](const Rr2_reg& a, const Rr2_reg& b) { return rr2_composition(sig_, a, b); });
      return true;
    }
    return false;
  }

  const Signature& sig_;
  const Rule_sets& rs_;
  std::vector<Frame> frames_;
  std::vector<Value> values_;
  std::unordered_map<const detail::ExprNode*, Value> memo_;
};

} // namespace

std::optional<Gtt_rel> gtt_parallel_form(const Rr2_rel& r) {
  bool inverted = false;
  Rr2_rel e = r;
  while (e.alt() == Rr2_alt::R2Inv) {
    inverted = !inverted;
    e = e.arg();
  }
  if (e.alt() != Rr2_alt::R2GTT_Rel || e.pos() != PAny || e.ext() != EParallel) return std::nullopt;
  return inverted ? GInv(e.gtt()) : e.gtt();
}

std::optional<Rr2_reg> build_rr2_reg(const Signature& sig, const Rule_sets& rs, const Rr2_rel& r) {
  stats::Scope scope("relations.value_rr2"); // counts the value automata a replay builds
  return Evaluator(sig, rs).run(r);
}

std::optional<Rr1_reg> build_rr1_reg(const Signature& sig, const Rule_sets& rs, const Rr1_rel& s) {
  stats::Scope scope("relations.value_rr1");
  return Evaluator(sig, rs).run(s);
}

} // namespace quorlin::zep
