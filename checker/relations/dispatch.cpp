// The two mutually recursive dispatches: relation expressions into pair automata, term-set
// expressions into term-set automata.
//
// Both run as one explicit-stack evaluation over the expression (expr_stack.hpp): operands first,
// each shared node once, the first absent operand ending the whole evaluation.
#include "base/stats.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/trim.hpp"
#include "checker/relations/composition.hpp"
#include "checker/relations/difference.hpp"
#include "checker/relations/expr_stack.hpp"
#include "checker/relations/gtt.hpp"
#include "checker/relations/gtt_lookup.hpp"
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
  using Value = std::variant<Rr1_reg, Rr2_reg>;

  // Both arguments are held by reference, so they must outlive the evaluator.
  Evaluator(const Signature& sig, const Rule_sets& rs) : sig_(sig), rs_(rs) {}

  // Drives stack_, which calls back into set and relation once the operands of a node are in its
  // memo. For R1Proj over R2Inter(l, r) the calls are relation(l), relation(r), relation on the
  // intersection, then set on the projection. An evaluator serves one run: the result is moved out
  // of the memo, and an absent result leaves frames on the stack.
  template <class Expr>
  auto run(const Expr& e) {
    using Result = std::conditional_t<std::is_same_v<Expr, Rr1_rel>, Rr1_reg, Rr2_reg>;
    std::optional<Value> v = stack_.run(*this, e);
    if (!v) return std::optional<Result>();
    // The get matches because the kind of the root expression decides whether set or relation made
    // the value: Rr1_rel gives Rr1_reg, Rr2_rel gives Rr2_reg.
    return std::optional<Result>(std::get<Result>(std::move(*v)));
  }

  std::optional<Value> set(const Rr1_rel& e) {
    switch (e.alt()) {
    case Rr1_alt::R1Terms:
      return terms_reg(sig_);
    case Rr1_alt::R1NF:
      // A failed lookup makes the whole expression absent, not just this operand, since the stack
      // stops at the first nullopt.
      if (const auto rules = gtt_index_lookup(rs_, e.refs())) return nf_reg(sig_, *rules);
      return std::nullopt;
    case Rr1_alt::R1Inf:
      return inf_reg(rr2(e.rr2()));
    case Rr1_alt::R1Proj:
      return proj_reg(e.component(), rr2(e.rr2()));
    case Rr1_alt::R1Union:
      return rr1_union_reg(rr1(e.left()), rr1(e.right()));
    case Rr1_alt::R1Inter:
      return inter_reg(rr1(e.left()), rr1(e.right()));
    case Rr1_alt::R1Diff:
      // Operand order matters here, unlike in the union and intersection above: left minus right.
      return rr1_difference_reg(rr1(e.left()), rr1(e.right()));
    }
    return std::nullopt;
  }

  std::optional<Value> relation(const Rr2_rel& e) {
    switch (e.alt()) {
    case Rr2_alt::R2GTT_Rel:
      // A leaf for the stack, which pushes no operands for it; the GTT expression inside is
      // resolved here by build_gtt_pair.
      if (const std::optional<Gtt> g = build_gtt_pair(sig_, rs_, e.gtt()))
        return gtt_step_reg(sig_, *g, e.pos(), e.ext());
      return std::nullopt;
    case Rr2_alt::R2Diag:
      return diagonal_reg(rr1(e.rr1()));
    case Rr2_alt::R2Prod:
      return product_pair_reg(rr1(e.rr1_left()), rr1(e.rr1_right()));
    case Rr2_alt::R2Inv:
      return inverse_reg(rr2(e.arg()));
    case Rr2_alt::R2Union:
      return union_pair_reg(rr2(e.left()), rr2(e.right()));
    case Rr2_alt::R2Inter:
      return inter_pair_reg(rr2(e.left()), rr2(e.right()));
    case Rr2_alt::R2Diff:
      return rr2_difference(rr2(e.left()), rr2(e.right()));
    case Rr2_alt::R2Comp:
      return rr2_composition(sig_, rr2(e.left()), rr2(e.right()));
    }
    return std::nullopt;
  }

private:
  // The memo is read with at(), which throws for a node not yet built. A new case in set or
  // relation therefore needs its operands pushed by Expr_stack::push_operands as well.
  const Rr1_reg& rr1(const Rr1_rel& e) const { return std::get<Rr1_reg>(stack_.value(e)); }
  const Rr2_reg& rr2(const Rr2_rel& e) const { return std::get<Rr2_reg>(stack_.value(e)); }

  const Signature& sig_;
  const Rule_sets& rs_;
  Expr_stack<Value> stack_;
};

} // namespace

// Works on the expression alone, with no rule sets at hand, so a result does not show that the
// references in it resolve.
std::optional<Gtt_rel> gtt_parallel_form(const Rr2_rel& r) {
  const auto step = gtt_step_below_inverses(r);
  if (!step) return std::nullopt;
  const auto& [e, inverted] = *step;
  // The returned Gtt_rel carries neither position nor extension, so any other combination would be
  // lost and is refused.
  if (e.pos() != PAny || e.ext() != EParallel) return std::nullopt;
  return inverted ? GInv(e.gtt()) : e.gtt();
}

// Each call starts with an empty memo, so nodes are shared within one expression but not between
// calls.
std::optional<Rr2_reg> build_rr2_reg(const Signature& sig, const Rule_sets& rs, const Rr2_rel& r) {
  stats::Scope scope("relations.value_rr2"); // counts the value automata a replay builds
  return Evaluator(sig, rs).run(r);
}

std::optional<Rr1_reg> build_rr1_reg(const Signature& sig, const Rule_sets& rs, const Rr1_rel& s) {
  stats::Scope scope("relations.value_rr1");
  return Evaluator(sig, rs).run(s);
}

} // namespace quorlin::zep
