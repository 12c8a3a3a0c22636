// Construction of model values and their iterative destruction.
#include "src/formula/model/model.hpp"

#include "base/node_pool.hpp"
#include "src/formula/model/fields.hpp"

#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quorlin::model {

namespace detail {

namespace {

// The node of alternative `a` of type `AltT`, built in place in a block of the node pool.
template <class AltT, class A>
NodePtr makeNode(Sort sort, A&& a) {
  return std::allocate_shared<VariantNode<AltT>>(quorlin::NodeAllocator<VariantNode<AltT>>{}, sort,
                                                 std::forward<A>(a));
}

template <class A>
GTT_rel gttOf(A a) {
  return GTT_rel(makeNode<gtt::Alt>(Sort::GTT, std::move(a)));
}
template <class A>
RR2_rel rr2Of(A a) {
  return RR2_rel(makeNode<rr2::Alt>(Sort::RR2, std::move(a)));
}
template <class A>
RR1_rel rr1Of(A a) {
  return RR1_rel(makeNode<rr1::Alt>(Sort::RR1, std::move(a)));
}
template <class A>
Formula formulaOf(A a) {
  return Formula(makeNode<formula::Alt>(Sort::Formula, std::move(a)));
}
template <class A>
Inference inferenceOf(A a) {
  return Inference(makeNode<inference::Alt>(Sort::Inference, std::move(a)));
}

} // namespace

namespace {

// Destruction allocates nothing, so that it is safe while a failed allocation unwinds: the
// nodes being freed form the work list themselves. A node we own alone that has children
// becomes "pending": its first child slot holds the link to the pending node below it, and
// its other children are taken from the back. Only nodes whose child slots are all empty are
// ever freed, so no destructor runs inside another on a deep value.

// The child slots of a node: its child fields in declaration order, then the elements of its
// formula list (no constructor has more than one list, nor more than three child fields).
struct Slots {
  NodePtr* fixed[3] = {};
  std::size_t nfixed = 0;
  List<Formula>* list = nullptr;

  // The slot that holds a pending node's link; null for a node without children.
  NodePtr* link() const noexcept {
    if (nfixed > 0) return fixed[0];
    if (list != nullptr && !list->empty()) return &mutablePtr(list->front());
    return nullptr;
  }

  // Takes a child other than the link slot's (list elements from the back, then child fields);
  // null when none is left. List elements are removed, so each is visited once.
  NodePtr take() noexcept {
    if (list != nullptr) {
      const std::size_t keep = nfixed > 0 ? 0 : 1;
      while (list->size() > keep) {
        NodePtr p = std::move(mutablePtr(list->back()));
        list->pop_back();
        if (p) return p;
      }
    }
    for (std::size_t i = nfixed; i-- > 1;)
      if (*fixed[i]) return std::move(*fixed[i]);
    return nullptr;
  }

  template <class AltT>
  static NodePtr& mutablePtr(const Handle<AltT>& h) noexcept {
    // Only the last owner of a node gets here (the node is being freed), so nobody can
    // observe the change.
    return const_cast<NodePtr&>(h.node());
  }
};

template <class T, class = void>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<T, std::void_t<typename T::Alt>> : std::is_base_of<Handle<typename T::Alt>, T> {};

template <class AltT>
Slots slotsOf(const AltT& alt) noexcept {
  Slots s;
  std::visit(
      [&s](const auto& a) {
        std::apply(
            [&s](const auto&... field) {
              static_assert((0 + ... + IsHandle<std::decay_t<decltype(field)>>::value) <= 3);
              [[maybe_unused]] auto add = [&s]<class T>(const T& f) {
                if constexpr (IsHandle<T>::value) {
                  s.fixed[s.nfixed++] = &Slots::mutablePtr(f);
                } else if constexpr (std::is_same_v<T, List<Formula>>) {
                  s.list = const_cast<List<Formula>*>(&f);
                }
              };
              (add(field), ...);
            },
            a.fields());
      },
      alt);
  return s;
}

// The slots of a node of any sort.
Slots slotsOfNode(const Node& n) noexcept {
  return withAlt(n, [](const auto& alt) { return slotsOf(alt); });
}

// Drops `c`: a shared or childless node at once, a node we own alone onto the pending list
// (its link slot's child is taken out and dropped the same way).
void pushPending(NodePtr c, NodePtr& pending) noexcept {
  while (c) {
    if (c.use_count() != 1) return;
    NodePtr* slot = slotsOfNode(*c).link();
    if (slot == nullptr) return;
    NodePtr first = std::move(*slot);
    *slot = std::move(pending);
    pending = std::move(c);
    c = std::move(first);
  }
}

} // namespace

template <class AltT>
void dismantle(AltT& alt) {
  Slots own = slotsOf(alt);
  NodePtr pending;
  for (;;) {
    NodePtr c = own.take();
    if (!c) {
      NodePtr* slot = own.link();
      if (slot == nullptr || !*slot) break;
      c = std::move(*slot);
    }
    pushPending(std::move(c), pending);
  }
  while (pending) {
    Slots s = slotsOfNode(*pending);
    if (NodePtr c = s.take()) {
      pushPending(std::move(c), pending);
    } else {
      // Frees the node (its slots are empty) and moves to the one below.
      NodePtr below = std::move(*s.link());
      pending = std::move(below);
    }
  }
}

template void dismantle(gtt::Alt&);
template void dismantle(rr2::Alt&);
template void dismantle(rr1::Alt&);
template void dismantle(formula::Alt&);
template void dismantle(inference::Alt&);

RR2_rel makeR2Eq() { return rr2Of(rr2::R2Eq{}); }
RR1_rel makeR1Terms() { return rr1Of(rr1::R1Terms{}); }
Formula makeFTrue() { return formulaOf(formula::FTrue{}); }
Formula makeFFalse() { return formulaOf(formula::FFalse{}); }
RR2_rel makeR2All() { return rr2Of(rr2::R2Prod{R1Terms, R1Terms}); }

} // namespace detail

using detail::formulaOf;
using detail::gttOf;
using detail::inferenceOf;
using detail::rr1Of;
using detail::rr2Of;

Trs Fwd(Int n) { return Trs{Trs::Ctor::Fwd, n}; }
Trs Bwd(Int n) { return Trs{Trs::Ctor::Bwd, n}; }

Info Size(Int s1, Int s2, Int s3) { return Info{s1, s2, s3}; }

GTT_rel ARoot(List<Trs> ts) { return gttOf(gtt::ARoot{std::move(ts)}); }
GTT_rel GInv(GTT_rel g) { return gttOf(gtt::GInv{std::move(g)}); }
GTT_rel AUnion(GTT_rel g1, GTT_rel g2) { return gttOf(gtt::AUnion{std::move(g1), std::move(g2)}); }
GTT_rel ATrancl(GTT_rel g) { return gttOf(gtt::ATrancl{std::move(g)}); }
GTT_rel GTrancl(GTT_rel g) { return gttOf(gtt::GTrancl{std::move(g)}); }
GTT_rel AComp(GTT_rel g1, GTT_rel g2) { return gttOf(gtt::AComp{std::move(g1), std::move(g2)}); }
GTT_rel GComp(GTT_rel g1, GTT_rel g2) { return gttOf(gtt::GComp{std::move(g1), std::move(g2)}); }
GTT_rel GSteps(List<Trs> ts) { return gttOf(gtt::GSteps{std::move(ts)}); }

RR2_rel R2GTT(GTT_rel g, Pos_step p, Ext_step e) { return rr2Of(rr2::R2GTT{std::move(g), p, e}); }
RR2_rel R2Diag(RR1_rel s) { return rr2Of(rr2::R2Diag{std::move(s)}); }
RR2_rel R2Prod(RR1_rel s1, RR1_rel s2) { return rr2Of(rr2::R2Prod{std::move(s1), std::move(s2)}); }
RR2_rel R2Inv(RR2_rel r) { return rr2Of(rr2::R2Inv{std::move(r)}); }
RR2_rel R2Union(RR2_rel r1, RR2_rel r2) {
  return rr2Of(rr2::R2Union{std::move(r1), std::move(r2)});
}
RR2_rel R2Inter(RR2_rel r1, RR2_rel r2) {
  return rr2Of(rr2::R2Inter{std::move(r1), std::move(r2)});
}
RR2_rel R2Diff(RR2_rel r1, RR2_rel r2) { return rr2Of(rr2::R2Diff{std::move(r1), std::move(r2)}); }
RR2_rel R2Comp(RR2_rel r1, RR2_rel r2) { return rr2Of(rr2::R2Comp{std::move(r1), std::move(r2)}); }
RR2_rel R2Reflc(RR2_rel r) { return rr2Of(rr2::R2Reflc{std::move(r)}); }
RR2_rel R2Step(List<Trs> ts) { return rr2Of(rr2::R2Step{std::move(ts)}); }
RR2_rel R2StepEq(List<Trs> ts) { return rr2Of(rr2::R2StepEq{std::move(ts)}); }
RR2_rel R2Steps(List<Trs> ts) { return rr2Of(rr2::R2Steps{std::move(ts)}); }
RR2_rel R2StepsEq(List<Trs> ts) { return rr2Of(rr2::R2StepsEq{std::move(ts)}); }
RR2_rel R2StepsNF(List<Trs> ts) { return rr2Of(rr2::R2StepsNF{std::move(ts)}); }
RR2_rel R2ParStep(List<Trs> ts) { return rr2Of(rr2::R2ParStep{std::move(ts)}); }
RR2_rel R2RootStep(List<Trs> ts) { return rr2Of(rr2::R2RootStep{std::move(ts)}); }
RR2_rel R2RootStepEq(List<Trs> ts) { return rr2Of(rr2::R2RootStepEq{std::move(ts)}); }
RR2_rel R2RootSteps(List<Trs> ts) { return rr2Of(rr2::R2RootSteps{std::move(ts)}); }
RR2_rel R2RootStepsEq(List<Trs> ts) { return rr2Of(rr2::R2RootStepsEq{std::move(ts)}); }
RR2_rel R2NonRootStep(List<Trs> ts) { return rr2Of(rr2::R2NonRootStep{std::move(ts)}); }
RR2_rel R2NonRootStepEq(List<Trs> ts) { return rr2Of(rr2::R2NonRootStepEq{std::move(ts)}); }
RR2_rel R2NonRootSteps(List<Trs> ts) { return rr2Of(rr2::R2NonRootSteps{std::move(ts)}); }
RR2_rel R2NonRootStepsEq(List<Trs> ts) { return rr2Of(rr2::R2NonRootStepsEq{std::move(ts)}); }
RR2_rel R2Meet(List<Trs> ts) { return rr2Of(rr2::R2Meet{std::move(ts)}); }
RR2_rel R2Join(List<Trs> ts) { return rr2Of(rr2::R2Join{std::move(ts)}); }

RR1_rel R1NF(List<Trs> ts) { return rr1Of(rr1::R1NF{std::move(ts)}); }
RR1_rel R1Inf(RR2_rel r) { return rr1Of(rr1::R1Inf{std::move(r)}); }
RR1_rel R1Proj(Int n, RR2_rel r) { return rr1Of(rr1::R1Proj{n, std::move(r)}); }
RR1_rel R1Union(RR1_rel s1, RR1_rel s2) {
  return rr1Of(rr1::R1Union{std::move(s1), std::move(s2)});
}
RR1_rel R1Inter(RR1_rel s1, RR1_rel s2) {
  return rr1Of(rr1::R1Inter{std::move(s1), std::move(s2)});
}
RR1_rel R1Diff(RR1_rel s1, RR1_rel s2) { return rr1Of(rr1::R1Diff{std::move(s1), std::move(s2)}); }
RR1_rel R1Fin(RR2_rel r) { return rr1Of(rr1::R1Fin{std::move(r)}); }

Formula FRR1(RR1_rel s, Int i) { return formulaOf(formula::FRR1{std::move(s), i}); }
Formula FRR2(RR2_rel r, Int i, Int j) { return formulaOf(formula::FRR2{std::move(r), i, j}); }
Formula FAnd(List<Formula> fs) { return formulaOf(formula::FAnd{std::move(fs)}); }
Formula FOr(List<Formula> fs) { return formulaOf(formula::FOr{std::move(fs)}); }
Formula FNot(Formula f) { return formulaOf(formula::FNot{std::move(f)}); }
Formula FExists(Formula f) { return formulaOf(formula::FExists{std::move(f)}); }
Formula FForall(Formula f) { return formulaOf(formula::FForall{std::move(f)}); }
Formula FExtendSig(Formula f, Int n) { return formulaOf(formula::FExtendSig{std::move(f), n}); }
Formula FRestrict(Formula f, List<Int> xs) {
  return formulaOf(formula::FRestrict{std::move(f), std::move(xs)});
}

Inference IRR1(RR1_rel s, Int i) { return inferenceOf(inference::IRR1{std::move(s), i}); }
Inference IRR2(RR2_rel r, Int i, Int j) { return inferenceOf(inference::IRR2{std::move(r), i, j}); }
Inference IAnd(List<Int> ps) { return inferenceOf(inference::IAnd{std::move(ps)}); }
Inference IOr(List<Int> ps) { return inferenceOf(inference::IOr{std::move(ps)}); }
Inference INot(Int p) { return inferenceOf(inference::INot{p}); }
Inference IExists(Int p) { return inferenceOf(inference::IExists{p}); }
Inference IRename(Int p, List<Int> xs) { return inferenceOf(inference::IRename{p, std::move(xs)}); }
Inference INNFPlus(Int p) { return inferenceOf(inference::INNFPlus{p}); }
Inference IRepl(Equivalence e, List<Int> xs, Int p) {
  return inferenceOf(inference::IRepl{e, std::move(xs), p});
}

Certificate::Certificate(List<Step> steps, Claim claim, Int concludingIndex)
    : node_(std::make_shared<const Node>(Node{std::move(steps), claim, concludingIndex})) {}

Certificate makeCertificate(List<Step> steps, Claim claim, Int concludingIndex) {
  return Certificate(std::move(steps), claim, concludingIndex);
}

RR2_rel r2Neg(RR2_rel a) { return R2Diff(r2All, std::move(a)); }

RR2_rel r2Implies(RR2_rel a, RR2_rel b) {
  return R2Union(R2Diff(r2All, std::move(a)), std::move(b));
}

RR2_rel r2Iff(RR2_rel a, RR2_rel b) {
  RR2_rel ab = R2Union(R2Diff(r2All, a), b);
  RR2_rel ba = R2Union(R2Diff(r2All, std::move(b)), std::move(a));
  return R2Inter(std::move(ab), std::move(ba));
}

Formula fImplies(Formula a, Formula b) {
  return FOr(List<Formula>{FNot(std::move(a)), std::move(b)});
}

Formula fIff(Formula a, Formula b) {
  Formula ab = fImplies(a, b);
  Formula ba = fImplies(std::move(b), std::move(a));
  return FAnd(List<Formula>{std::move(ab), std::move(ba)});
}

} // namespace quorlin::model
