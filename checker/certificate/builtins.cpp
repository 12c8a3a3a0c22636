// The built-in rewrite relations and the structural map of formulas.
#include "checker/certificate/builtins.hpp"
#include "checker/certificate/builtins_named.hpp"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>

namespace quorlin::zep {

using detail::ExprNode;
using detail::ExprPtr;

// ---- Builders ---------------------------------------------------------------------------------

Rr2_rel r2Step(const Ftrs_list& r) { return R2GTT_Rel(ARoot(r), PAny, ESingle); }
Rr2_rel r2StepEq(const Ftrs_list& r) { return r2Reflc(r2Step(r)); }
// Differs from r2StepsEq only in the strict extension, which leaves out the case of zero steps.
Rr2_rel r2Steps(const Ftrs_list& r) { return R2GTT_Rel(gSteps(r), PAny, EStrictParallel); }
Rr2_rel r2StepsEq(const Ftrs_list& r) { return R2GTT_Rel(gSteps(r), PAny, EParallel); }
// The product leaves the first term free and limits the second to normal forms of r.
Rr2_rel r2StepsNF(const Ftrs_list& r) { return R2Inter(r2StepsEq(r), R2Prod(R1Terms(), R1NF(r))); }
Rr2_rel r2ParStep(const Ftrs_list& r) { return R2GTT_Rel(ARoot(r), PAny, EParallel); }
Rr2_rel r2RootStep(const Ftrs_list& r) { return R2GTT_Rel(ARoot(r), PRoot, ESingle); }
Rr2_rel r2RootStepEq(const Ftrs_list& r) { return r2Reflc(r2RootStep(r)); }
Rr2_rel r2RootSteps(const Ftrs_list& r) { return R2GTT_Rel(ATrancl(ARoot(r)), PRoot, ESingle); }
Rr2_rel r2RootStepsEq(const Ftrs_list& r) { return r2Reflc(r2RootSteps(r)); }
Rr2_rel r2NonRootStep(const Ftrs_list& r) { return R2GTT_Rel(ARoot(r), PNonRoot, ESingle); }
Rr2_rel r2NonRootStepEq(const Ftrs_list& r) { return r2Reflc(r2NonRootStep(r)); }
Rr2_rel r2NonRootSteps(const Ftrs_list& r) {
  return R2GTT_Rel(gSteps(r), PNonRoot, EStrictParallel);
}
Rr2_rel r2NonRootStepsEq(const Ftrs_list& r) { return R2GTT_Rel(gSteps(r), PNonRoot, EParallel); }
Rr2_rel r2Join(const Ftrs_list& r) {
  Gtt_rel closure = gSteps(r);
  // Closure first, then its inverse: s and t are related through a u that both reach. r2Meet swaps
  // the two, so there u reaches both.
  return R2GTT_Rel(GComp(closure, GInv(closure)), PAny, EParallel);
}
Rr2_rel r2Meet(const Ftrs_list& r) {
  Gtt_rel closure = gSteps(r);
  return R2GTT_Rel(GComp(GInv(closure), closure), PAny, EParallel);
}
Rr2_rel r2Reflc(const Rr2_rel& x) { return R2Union(x, r2Eq()); }
Gtt_rel gSteps(const Ftrs_list& r) { return GTrancl(ARoot(r)); }
Rr1_rel r1Fin(const Rr2_rel& x) { return R1Diff(R1Terms(), R1Inf(x)); }

// ---- Structural map -----------------------------------------------------------------------------

namespace {

// Rebuilds every node below `root` with its reference lists mapped through f. One walk serves
// all four expression families, since they share one node type. A node whose children and
// references come out unchanged is kept as it is (the same value); a node met again through
// sharing is mapped once, so the result keeps the sharing of the input.
ExprPtr map_node(const Ftrs_map& f, const ExprPtr& root) {
  // Keyed by node address, which stays valid because root keeps the whole input alive during the
  // walk.
  std::unordered_map<const ExprNode*, ExprPtr> done;
  struct Frame {
    const ExprPtr* p;
    bool expanded;
  };
  std::vector<Frame> stack{{&root, false}};
  while (!stack.empty()) {
    Frame& fr = stack.back();
    const ExprNode* n = fr.p->get();
    // A node shared by two parents can be pushed twice before it is mapped; the later frame finds
    // it done and is dropped.
    if (done.count(n)) {
      stack.pop_back();
      continue;
    }
    if (!fr.expanded) {
      // Set before the pushes below, since a push may move the stack's storage and leave fr
      // dangling. The loop therefore reads n, not fr.
      fr.expanded = true;
      const std::size_t k = n->kid_count();
      // Pushed last to first, so the first child is on top and is mapped first.
      for (std::size_t i = k; i-- > 0;)
        if (!done.count(n->kid(i).get())) stack.push_back(Frame{&n->kid(i), false});
      continue;
    }
    // Refers to the pointer held by the parent (or to root), not to the frame, so it outlives the
    // pop.
    const ExprPtr& self = *fr.p;
    stack.pop_back();
    const std::size_t k = n->kid_count();
    std::vector<ExprPtr> kids;
    kids.reserve(k);
    bool changed = false;
    for (std::size_t i = 0; i < k; ++i) {
      // Present for each child: this second visit comes only after all frames pushed above the
      // node are finished.
      const ExprPtr& m = done.at(n->kid(i).get());
      // Comparing pointers is enough, because an unchanged child is entered in done as the very
      // same pointer.
      changed = changed || m != n->kid(i);
      kids.push_back(m);
    }
    std::vector<Ftrs> refs;
    const auto& old_refs = n->refs();
    refs.reserve(old_refs.size());
    for (const Ftrs& r : old_refs) {
      refs.push_back(f(r));
      // References are compared by value, so an f that returns equal references gives back the
      // original root without building a node.
      changed = changed || !(refs.back() == r);
    }
    if (!changed) {
      done.emplace(n, self);
      continue;
    }
    std::shared_ptr<ExprNode> m;
    // List nodes take their children as one vector; other nodes fill their inline slots in order,
    // with ninl counting them.
    if (n->is_list) {
      m = detail::new_list_node(n->fam, n->alt, std::move(kids));
    } else {
      m = detail::new_node(n->fam, n->alt);
      for (std::size_t i = 0; i < k; ++i)
        m->inl[m->ninl++] = std::move(kids[i]);
    }
    m->polarity = n->polarity;
    m->pos = n->pos;
    m->ext = n->ext;
    // The mapped references are stored in the extra record, and its other fields are copied as
    // they were. A node without such a record gets none here.
    if (n->extra) {
      detail::ExprExtra& x = detail::extra_of(*m);
      x.refs = std::move(refs);
      x.pre_n = n->extra->pre_n;
      x.post_n1 = n->extra->post_n1;
      x.post_n2 = n->extra->post_n2;
      x.targs = n->extra->targs;
    }
    done.emplace(n, std::move(m));
  }
  return done.at(root.get());
}

} // namespace

Formula map_formula(const Ftrs_map& f, const Formula& phi) {
  // map_node copies the family of each node it rebuilds, so the result can be wrapped in the type
  // it came from.
  return Formula::from_node(map_node(f, phi.ptr()));
}
Rr2_rel map_rr2_rel(const Ftrs_map& f, const Rr2_rel& r) {
  return Rr2_rel::from_node(map_node(f, r.ptr()));
}
Rr1_rel map_rr1_rel(const Ftrs_map& f, const Rr1_rel& s) {
  return Rr1_rel::from_node(map_node(f, s.ptr()));
}
Gtt_rel map_gtt_rel(const Ftrs_map& f, const Gtt_rel& g) {
  return Gtt_rel::from_node(map_node(f, g.ptr()));
}

Formula fRestrict(const Formula& phi, const std::vector<Nat>& xs) {
  auto renumber = [&xs](const Ftrs& r) {
    const auto i = r.number().to_u64();
    // With xs = [2, 0], reference 0 becomes 2 and 1 becomes 0; 5 is past the end and also becomes
    // 0, as does a number for which to_u64 gives no value.
    Nat n = (i && *i < xs.size()) ? xs[static_cast<std::size_t>(*i)] : Nat(0);
    return Ftrs(r.dir(), std::move(n));
  };
  return map_formula(renumber, phi);
}

} // namespace quorlin::zep
