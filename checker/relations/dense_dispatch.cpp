// The dense twins of the two dispatches (dispatch.cpp): relation and term-set expressions straight
// into the replay's dense form, every construction one of the dense kernels, no value automaton
// on the way.
//
// Evaluated on the same explicit stack (expr_stack.hpp), so the result is absent exactly when the
// value dispatch's is.
#include "base/stats.hpp"
#include "checker/automata/dense/difference.hpp"
#include "checker/automata/dense/join.hpp"
#include "checker/automata/dense/reduce.hpp"
#include "checker/automata/dense/tracks.hpp"
#include "checker/automata/dense/tuples.hpp"
#include "checker/automata/dense/union.hpp"
#include "checker/relations/composition_dense.hpp"
#include "checker/relations/expr_stack.hpp"
#include "checker/relations/gtt.hpp"
#include "checker/relations/gtt_lookup.hpp"
#include "checker/relations/gtt_reduce.hpp"
#include "checker/relations/relations.hpp"
#include "checker/relations/steps.hpp"
#include "checker/relations/term_sets_dense.hpp"

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

using dense::Dense_ta;

// One evaluation over an expression of either family; both give a dense automaton, over one
// track (a term set) or two (a relation, its pairs (s, t) as the tracks [s, t]).
class Dense_evaluator {
public:
  Dense_evaluator(const Signature& sig, const Rule_sets& rs,
                  const std::shared_ptr<dense::Symbol_table>& table)
      : sig_(sig), rs_(rs), table_(table) {}

  template <class Expr>
  std::optional<Dense_ta> run(const Expr& e) {
    return stack_.run(*this, e);
  }

  std::optional<Dense_ta> set(const Rr1_rel& e) {
    static const std::vector<Nat> one{Nat(0)};
    switch (e.alt()) {
    case Rr1_alt::R1Terms:
      return dense::all_tuples(sig_, table_, 1);
    case Rr1_alt::R1NF:
      if (const auto rules = gtt_index_lookup(rs_, e.refs())) return nf_dense(sig_, *rules, table_);
      return std::nullopt;
    case Rr1_alt::R1Proj:
      return proj_dense(e.component(), value(e.rr2()));
    case Rr1_alt::R1Inf:
      return inf_dense(value(e.rr2()));
    case Rr1_alt::R1Union:
      return dense::union_of({&value(e.left()), &value(e.right())}, table_, 1);
    case Rr1_alt::R1Inter:
      return dense::join(value(e.left()), one, value(e.right()), one);
    case Rr1_alt::R1Diff:
      return dense::difference(value(e.left()), one, value(e.right()), one);
    }
    return std::nullopt;
  }

  std::optional<Dense_ta> relation(const Rr2_rel& e) {
    static const std::vector<Nat> first{Nat(0)}, second{Nat(1)}, both{Nat(0), Nat(1)};
    switch (e.alt()) {
    case Rr2_alt::R2GTT_Rel: {
      const std::optional<Gtt> g = build_gtt_pair(sig_, rs_, e.gtt());
      if (!g) return std::nullopt;
      return gtt_step_dense(sig_, reduced_gtt(*g), e.pos(), e.ext(), table_, false);
    }
    case Rr2_alt::R2Diag:
      return dense::diagonal_tracks(value(e.rr1()));
    case Rr2_alt::R2Prod:
      return dense::join(value(e.rr1_left()), first, value(e.rr1_right()), second);
    case Rr2_alt::R2Inv:
      return dense::swapped_tracks(value(e.arg()));
    case Rr2_alt::R2Union:
      return dense::union_of({&value(e.left()), &value(e.right())}, table_, 2);
    case Rr2_alt::R2Inter:
      return dense::join(value(e.left()), both, value(e.right()), both);
    case Rr2_alt::R2Diff:
      return dense::difference(value(e.left()), both, value(e.right()), both);
    case Rr2_alt::R2Comp:
      // Reduced first, as the replay's compositions are: the search multiplies their states.
      return dense_composition(sig_, dense::reduced(value(e.left())),
                               dense::reduced(value(e.right())));
    }
    return std::nullopt;
  }

  const Signature& sig_;
  const Rule_sets& rs_;
  const std::shared_ptr<dense::Symbol_table>& table_;
  Expr_stack<Dense_ta> stack_;

  const Dense_ta& value(const Rr1_rel& e) const { return stack_.value(e); }
  const Dense_ta& value(const Rr2_rel& e) const { return stack_.value(e); }
};

} // namespace

std::optional<Dense_ta> build_rr1_dense(const Signature& sig, const Rule_sets& rs, const Rr1_rel& s,
                                        const std::shared_ptr<dense::Symbol_table>& table) {
  return Dense_evaluator(sig, rs, table).run(s);
}

std::optional<Dense_ta> build_rr2_dense_any(const Signature& sig, const Rule_sets& rs,
                                            const Rr2_rel& r,
                                            const std::shared_ptr<dense::Symbol_table>& table,
                                            bool swapped) {
  stats::Scope scope("relations.rr2_dense_any");
  std::optional<Dense_ta> out =
      build_rr2_dense(sig, rs, r, table, swapped, Step_transducer::reduced);
  if (!out) {
    out = Dense_evaluator(sig, rs, table).run(r);
    if (out && swapped) out = dense::swapped_tracks(std::move(*out));
  }
  if (out) scope.size(out->states(), out->rule_count());
  return out;
}

} // namespace quorlin::zep
