// The formula and certificate model: the values that the rewrite-system and
// certificate readers and the formula-notation parser build, and that the
// driver takes apart and translates into the checker's own model.
//
// Invariants:
// - Every value is immutable once built and shared freely: the recursive types
//   (`GTT_rel`, `RR2_rel`, `RR1_rel`, `Formula`, `Inference`) and `Certificate`
//   are small handles onto shared nodes, so copying a value never copies a
//   tree. A node lives as long as any handle refers to it.
// - Each type is a tagged union; `ctor()` names the constructor, and the
//   constructor's 1-based position in its type (`position()`) ranks values in
//   the total order. The alternatives live in the namespaces `gtt`, `rr2`,
//   `rr1`, `formula` and `inference`, one struct per constructor, fields in
//   declaration order; `alt()` is a `std::variant` over them in the same order.
// - Nothing is validated or normalised when built: any integer, any list and
//   any nesting is accepted.
// - Equality, order, rendering and destruction never recurse on the nesting
//   depth of a value, so a formula nested a million deep is fine. Equality
//   and order are linear in the distinct nodes they meet, even where a shared
//   node makes a value read as an exponentially large tree.
#pragma once
#include "src/formula/model/alternatives.hpp"
#include "src/formula/model/handles.hpp"

#include <compare>
#include <memory>
#include <string>

namespace quorlin::model {

// ---------------------------------------------------------------------------
// `Step` and `Certificate`.

// One certificate step: its index, the inference that justifies it, the
// formula it derives and its size information.
struct Step {
  Int index;
  Inference inference;
  Formula formula;
  List<Info> infos;
};

// A whole certificate: the steps in order, the claim and the index of the
// concluding step. The constructor is the model's `Certificate` constructor.
class Certificate {
public:
  Certificate(List<Step> steps, Claim claim, Int concludingIndex);

  const List<Step>& steps() const { return node_->steps; }
  Claim claim() const { return node_->claim; }
  Int concludingIndex() const { return node_->concludingIndex; }
  const void* identity() const { return node_.get(); }

private:
  struct Node {
    List<Step> steps;
    Claim claim;
    Int concludingIndex;
  };
  std::shared_ptr<const Node> node_;
};

// ---------------------------------------------------------------------------
// Constructor functions, one per constructor with fields, taking the fields
// in declaration order. Each is a plain function, so it can be passed around
// as a function value (`&Fwd`, `std::function<Formula(Formula)>{FExists}`).

Trs Fwd(Int n);
Trs Bwd(Int n);

Info Size(Int s1, Int s2, Int s3);

GTT_rel ARoot(List<Trs> ts);
GTT_rel GInv(GTT_rel g);
GTT_rel AUnion(GTT_rel g1, GTT_rel g2);
GTT_rel ATrancl(GTT_rel g);
GTT_rel GTrancl(GTT_rel g);
GTT_rel AComp(GTT_rel g1, GTT_rel g2);
GTT_rel GComp(GTT_rel g1, GTT_rel g2);
GTT_rel GSteps(List<Trs> ts);

RR2_rel R2GTT(GTT_rel g, Pos_step p, Ext_step e);
RR2_rel R2Diag(RR1_rel s);
RR2_rel R2Prod(RR1_rel s1, RR1_rel s2);
RR2_rel R2Inv(RR2_rel r);
RR2_rel R2Union(RR2_rel r1, RR2_rel r2);
RR2_rel R2Inter(RR2_rel r1, RR2_rel r2);
RR2_rel R2Diff(RR2_rel r1, RR2_rel r2);
RR2_rel R2Comp(RR2_rel r1, RR2_rel r2);
RR2_rel R2Reflc(RR2_rel r);
RR2_rel R2Step(List<Trs> ts);
RR2_rel R2StepEq(List<Trs> ts);
RR2_rel R2Steps(List<Trs> ts);
RR2_rel R2StepsEq(List<Trs> ts);
RR2_rel R2StepsNF(List<Trs> ts);
RR2_rel R2ParStep(List<Trs> ts);
RR2_rel R2RootStep(List<Trs> ts);
RR2_rel R2RootStepEq(List<Trs> ts);
RR2_rel R2RootSteps(List<Trs> ts);
RR2_rel R2RootStepsEq(List<Trs> ts);
RR2_rel R2NonRootStep(List<Trs> ts);
RR2_rel R2NonRootStepEq(List<Trs> ts);
RR2_rel R2NonRootSteps(List<Trs> ts);
RR2_rel R2NonRootStepsEq(List<Trs> ts);
RR2_rel R2Meet(List<Trs> ts);
RR2_rel R2Join(List<Trs> ts);

RR1_rel R1NF(List<Trs> ts);
RR1_rel R1Inf(RR2_rel r);
RR1_rel R1Proj(Int n, RR2_rel r);
RR1_rel R1Union(RR1_rel s1, RR1_rel s2);
RR1_rel R1Inter(RR1_rel s1, RR1_rel s2);
RR1_rel R1Diff(RR1_rel s1, RR1_rel s2);
RR1_rel R1Fin(RR2_rel r);

Formula FRR1(RR1_rel s, Int i);
Formula FRR2(RR2_rel r, Int i, Int j);
Formula FAnd(List<Formula> fs);
Formula FOr(List<Formula> fs);
Formula FNot(Formula f);
Formula FExists(Formula f);
Formula FForall(Formula f);
Formula FExtendSig(Formula f, Int n);
Formula FRestrict(Formula f, List<Int> xs);

Inference IRR1(RR1_rel s, Int i);
Inference IRR2(RR2_rel r, Int i, Int j);
Inference IAnd(List<Int> ps);
Inference IOr(List<Int> ps);
Inference INot(Int p);
Inference IExists(Int p);
Inference IRename(Int p, List<Int> xs);
Inference INNFPlus(Int p);
Inference IRepl(Equivalence e, List<Int> xs, Int p);

// The same, as a function value (a class constructor cannot be one).
Certificate makeCertificate(List<Step> steps, Claim claim, Int concludingIndex);

// ---------------------------------------------------------------------------
// Constants of the constructors without fields: each is one shared node.

namespace detail {
RR2_rel makeR2Eq();
RR1_rel makeR1Terms();
Formula makeFTrue();
Formula makeFFalse();
RR2_rel makeR2All();
} // namespace detail

inline const RR2_rel R2Eq = detail::makeR2Eq();
inline const RR1_rel R1Terms = detail::makeR1Terms();
inline const Formula FTrue = detail::makeFTrue();
inline const Formula FFalse = detail::makeFFalse();

// ---------------------------------------------------------------------------
// Shorthands for derived relations and formulas. None of them inspects or
// simplifies its arguments; each argument is shared, never copied.

// All pairs of ground terms: R2Prod(R1Terms, R1Terms), built once.
inline const RR2_rel r2All = detail::makeR2All();
// R2Diff(r2All, a).
RR2_rel r2Neg(RR2_rel a);
// R2Union(R2Diff(r2All, a), b).
RR2_rel r2Implies(RR2_rel a, RR2_rel b);
// R2Inter(r2Implies(a, b), r2Implies(b, a)), with a and b each shared twice.
RR2_rel r2Iff(RR2_rel a, RR2_rel b);
// FOr([FNot(a), b]).
Formula fImplies(Formula a, Formula b);
// FAnd([fImplies(a, b), fImplies(b, a)]).
Formula fIff(Formula a, Formula b);

// ---------------------------------------------------------------------------
// Structural equality and the total order. Values built with different
// constructors are ordered by constructor position; otherwise the fields
// decide from left to right, lists lexicographically (a proper prefix first)
// and integers numerically as signed values. `compare` is equal exactly when
// `==` holds. A value compared with itself (one shared node) is equal at once.
// The enumerations use the built-in `==` and `<=>`, which order them by
// constructor position.

#define QUORLIN_MODEL_ORDERED(T)                                                                   \
  bool operator==(const T& a, const T& b);                                                         \
  std::strong_ordering operator<=>(const T& a, const T& b);                                        \
  std::strong_ordering compare(const T& a, const T& b);                                            \
  /* `max` returns b and `min` returns a when the two are equal. */                                \
  T max(const T& a, const T& b);                                                                   \
  T min(const T& a, const T& b);                                                                   \
  std::strong_ordering compare(const List<T>& a, const List<T>& b);                                \
  List<T> max(const List<T>& a, const List<T>& b);                                                 \
  List<T> min(const List<T>& a, const List<T>& b);

QUORLIN_MODEL_ORDERED(Trs)
QUORLIN_MODEL_ORDERED(Info)
QUORLIN_MODEL_ORDERED(GTT_rel)
QUORLIN_MODEL_ORDERED(RR2_rel)
QUORLIN_MODEL_ORDERED(RR1_rel)
QUORLIN_MODEL_ORDERED(Formula)
QUORLIN_MODEL_ORDERED(Inference)
QUORLIN_MODEL_ORDERED(Step)
QUORLIN_MODEL_ORDERED(Certificate)
#undef QUORLIN_MODEL_ORDERED

#define QUORLIN_MODEL_ORDERED_ENUM(T)                                                              \
  std::strong_ordering compare(T a, T b);                                                          \
  T max(T a, T b);                                                                                 \
  T min(T a, T b);                                                                                 \
  std::strong_ordering compare(const List<T>& a, const List<T>& b);                                \
  List<T> max(const List<T>& a, const List<T>& b);                                                 \
  List<T> min(const List<T>& a, const List<T>& b);

QUORLIN_MODEL_ORDERED_ENUM(Pos_step)
QUORLIN_MODEL_ORDERED_ENUM(Ext_step)
QUORLIN_MODEL_ORDERED_ENUM(Equivalence)
QUORLIN_MODEL_ORDERED_ENUM(Claim)
#undef QUORLIN_MODEL_ORDERED_ENUM

// ---------------------------------------------------------------------------
// Text rendering: constructor names and fields in prefix form, one blank
// between fields, a value with fields parenthesised at context precedence 11
// and above, negative integers parenthesised above 6, lists as "[a,b]" with
// elements at precedence 0, certificate steps as "(index,inference,formula,
// infos)". `renderPrec` appends to `out`; `render` is `renderPrec` at 0 into
// a new text; `renderList` appends a list.

#define QUORLIN_MODEL_RENDERED(T)                                                                  \
  void renderPrec(Int d, const T& x, std::string& out);                                            \
  std::string render(const T& x);                                                                  \
  void renderList(const List<T>& xs, std::string& out);

QUORLIN_MODEL_RENDERED(Certificate)
QUORLIN_MODEL_RENDERED(Claim)
QUORLIN_MODEL_RENDERED(Info)
QUORLIN_MODEL_RENDERED(Inference)
QUORLIN_MODEL_RENDERED(Equivalence)
QUORLIN_MODEL_RENDERED(Formula)
QUORLIN_MODEL_RENDERED(RR2_rel)
QUORLIN_MODEL_RENDERED(RR1_rel)
QUORLIN_MODEL_RENDERED(Ext_step)
QUORLIN_MODEL_RENDERED(Pos_step)
QUORLIN_MODEL_RENDERED(GTT_rel)
QUORLIN_MODEL_RENDERED(Trs)
#undef QUORLIN_MODEL_RENDERED

} // namespace quorlin::model
