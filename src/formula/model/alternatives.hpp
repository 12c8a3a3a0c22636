// The alternatives of the model's recursive types, one struct per constructor, and the shared
// nodes that hold them (see model.hpp for the invariants).
#pragma once

#include "src/formula/model/handles.hpp"

#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace quorlin::model {

// ---------------------------------------------------------------------------
// The alternatives. `fields()` lists the fields in declaration order; the
// generic walks (equality, order, rendering, destruction) go through it.

namespace gtt {
struct ARoot {
  List<Trs> ts;
  auto fields() const { return std::tie(ts); }
};
struct GInv {
  GTT_rel g;
  auto fields() const { return std::tie(g); }
};
struct AUnion {
  GTT_rel g1, g2;
  auto fields() const { return std::tie(g1, g2); }
};
struct ATrancl {
  GTT_rel g;
  auto fields() const { return std::tie(g); }
};
struct GTrancl {
  GTT_rel g;
  auto fields() const { return std::tie(g); }
};
struct AComp {
  GTT_rel g1, g2;
  auto fields() const { return std::tie(g1, g2); }
};
struct GComp {
  GTT_rel g1, g2;
  auto fields() const { return std::tie(g1, g2); }
};
struct GSteps {
  List<Trs> ts;
  auto fields() const { return std::tie(ts); }
};
} // namespace gtt

namespace rr2 {
struct R2GTT {
  GTT_rel g;
  Pos_step p;
  Ext_step e;
  auto fields() const { return std::tie(g, p, e); }
};
struct R2Diag {
  RR1_rel s;
  auto fields() const { return std::tie(s); }
};
struct R2Prod {
  RR1_rel s1, s2;
  auto fields() const { return std::tie(s1, s2); }
};
struct R2Inv {
  RR2_rel r;
  auto fields() const { return std::tie(r); }
};
struct R2Union {
  RR2_rel r1, r2;
  auto fields() const { return std::tie(r1, r2); }
};
struct R2Inter {
  RR2_rel r1, r2;
  auto fields() const { return std::tie(r1, r2); }
};
struct R2Diff {
  RR2_rel r1, r2;
  auto fields() const { return std::tie(r1, r2); }
};
struct R2Comp {
  RR2_rel r1, r2;
  auto fields() const { return std::tie(r1, r2); }
};
struct R2Eq {
  auto fields() const { return std::tuple<>(); }
};
struct R2Reflc {
  RR2_rel r;
  auto fields() const { return std::tie(r); }
};
template <int Position>
struct StepRel {
  List<Trs> ts;
  auto fields() const { return std::tie(ts); }
};
} // namespace rr2

namespace rr1 {
struct R1Terms {
  auto fields() const { return std::tuple<>(); }
};
struct R1NF {
  List<Trs> ts;
  auto fields() const { return std::tie(ts); }
};
struct R1Inf {
  RR2_rel r;
  auto fields() const { return std::tie(r); }
};
struct R1Proj {
  Int n;
  RR2_rel r;
  auto fields() const { return std::tie(n, r); }
};
struct R1Union {
  RR1_rel s1, s2;
  auto fields() const { return std::tie(s1, s2); }
};
struct R1Inter {
  RR1_rel s1, s2;
  auto fields() const { return std::tie(s1, s2); }
};
struct R1Diff {
  RR1_rel s1, s2;
  auto fields() const { return std::tie(s1, s2); }
};
struct R1Fin {
  RR2_rel r;
  auto fields() const { return std::tie(r); }
};
} // namespace rr1

namespace formula {
struct FRR1 {
  RR1_rel s;
  Int i;
  auto fields() const { return std::tie(s, i); }
};
struct FRR2 {
  RR2_rel r;
  Int i, j;
  auto fields() const { return std::tie(r, i, j); }
};
struct FAnd {
  List<Formula> fs;
  auto fields() const { return std::tie(fs); }
};
struct FOr {
  List<Formula> fs;
  auto fields() const { return std::tie(fs); }
};
struct FNot {
  Formula f;
  auto fields() const { return std::tie(f); }
};
struct FExists {
  Formula f;
  auto fields() const { return std::tie(f); }
};
struct FForall {
  Formula f;
  auto fields() const { return std::tie(f); }
};
struct FTrue {
  auto fields() const { return std::tuple<>(); }
};
struct FFalse {
  auto fields() const { return std::tuple<>(); }
};
struct FExtendSig {
  Formula f;
  Int n;
  auto fields() const { return std::tie(f, n); }
};
struct FRestrict {
  Formula f;
  List<Int> xs;
  auto fields() const { return std::tie(f, xs); }
};
} // namespace formula

namespace inference {
struct IRR1 {
  RR1_rel s;
  Int i;
  auto fields() const { return std::tie(s, i); }
};
struct IRR2 {
  RR2_rel r;
  Int i, j;
  auto fields() const { return std::tie(r, i, j); }
};
struct IAnd {
  List<Int> ps;
  auto fields() const { return std::tie(ps); }
};
struct IOr {
  List<Int> ps;
  auto fields() const { return std::tie(ps); }
};
struct INot {
  Int p;
  auto fields() const { return std::tie(p); }
};
struct IExists {
  Int p;
  auto fields() const { return std::tie(p); }
};
struct IRename {
  Int p;
  List<Int> xs;
  auto fields() const { return std::tie(p, xs); }
};
struct INNFPlus {
  Int p;
  auto fields() const { return std::tie(p); }
};
struct IRepl {
  Equivalence e;
  List<Int> xs;
  Int p;
  auto fields() const { return std::tie(e, xs, p); }
};
} // namespace inference

// ---------------------------------------------------------------------------
// Shared nodes.

namespace detail {
enum class Sort : std::uint8_t { GTT, RR2, RR1, Formula, Inference };

// The header every node shares: which type, which constructor. Handles point at it.
struct Node {
  Sort sort;
  std::uint8_t index; // the alternative's index: constructor position - 1
};

// Frees the children of a node being destroyed without recursing on depth.
template <class Alt>
void dismantle(Alt& alt);

// The alternative of a node. As a potentially-overlapping subobject, its tail padding (behind
// the variant's index byte) is free for the header below.
template <class AltT>
struct AltStorage {
  template <class A>
  explicit AltStorage(A&& a) : alt(std::in_place_type<std::decay_t<A>>, std::forward<A>(a)) {}
  [[no_unique_address]] AltT alt;
};

// The variant first and the header in its padding: 8 bytes less per node than a header in
// front (a node of 10^5 certificate steps holds about a million nodes).
template <class AltT>
struct VariantNode : AltStorage<AltT>, Node {
  template <class A>
  VariantNode(Sort s, A&& a)
      : AltStorage<AltT>(std::forward<A>(a)), Node{s,
                                                   static_cast<std::uint8_t>(this->alt.index())} {}
  VariantNode(const VariantNode&) = delete;
  VariantNode& operator=(const VariantNode&) = delete;
  ~VariantNode() { dismantle(this->alt); }
};

template <class AltT>
const AltT& Handle<AltT>::alt() const {
  return static_cast<const VariantNode<AltT>&>(*node_).alt;
}

template <class AltT>
int Handle<AltT>::position() const {
  return node_->index + 1;
}
} // namespace detail

} // namespace quorlin::model
