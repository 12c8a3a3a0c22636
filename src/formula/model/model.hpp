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

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace quorlin::model {

// Integer fields: machine integers that denote natural numbers.
using Int = std::int64_t;

// Lists hold handles (or plain records), so copying a list never copies the
// values it holds.
template <class T>
using List = std::vector<T>;

// ---------------------------------------------------------------------------
// Constructors without fields: plain enumerations, one shared constant each.

enum class Pos_step : std::uint8_t { PRoot, PNonRoot, PAny };
enum class Ext_step : std::uint8_t { ESingle, EParallel, EStrictParallel };
enum class Equivalence : std::uint8_t { EDistribAndOr, EDistribOrAnd };
enum class Claim : std::uint8_t { Empty, Nonempty };

inline constexpr Pos_step PRoot = Pos_step::PRoot;
inline constexpr Pos_step PNonRoot = Pos_step::PNonRoot;
inline constexpr Pos_step PAny = Pos_step::PAny;
inline constexpr Ext_step ESingle = Ext_step::ESingle;
inline constexpr Ext_step EParallel = Ext_step::EParallel;
inline constexpr Ext_step EStrictParallel = Ext_step::EStrictParallel;
inline constexpr Equivalence EDistribAndOr = Equivalence::EDistribAndOr;
inline constexpr Equivalence EDistribOrAnd = Equivalence::EDistribOrAnd;
inline constexpr Claim Empty = Claim::Empty;
inline constexpr Claim Nonempty = Claim::Nonempty;

// ---------------------------------------------------------------------------
// Small records, held by value.

// One rewrite system (numbered from 0 in command-line order) in one direction.
struct Trs {
  enum class Ctor : std::uint8_t { Fwd, Bwd };
  Ctor ctor;
  Int n;
  int position() const { return static_cast<int>(ctor) + 1; }
};

// Size information of a step; its one constructor is `Size`.
struct Info {
  Int s1;
  Int s2;
  Int s3;
};

namespace detail {
struct Node;
using NodePtr = std::shared_ptr<const Node>;
} // namespace detail

// ---------------------------------------------------------------------------
// Handles of the recursive types. Each holds one shared node; the node holds
// the `std::variant` of the type's alternatives (defined further down).

namespace gtt {
struct ARoot;
struct GInv;
struct AUnion;
struct ATrancl;
struct GTrancl;
struct AComp;
struct GComp;
struct GSteps;
using Alt = std::variant<ARoot, GInv, AUnion, ATrancl, GTrancl, AComp, GComp, GSteps>;
} // namespace gtt

namespace rr2 {
template <int Position>
struct StepRel;
struct R2GTT;
struct R2Diag;
struct R2Prod;
struct R2Inv;
struct R2Union;
struct R2Inter;
struct R2Diff;
struct R2Comp;
struct R2Eq;
struct R2Reflc;
// The sixteen rewrite-step constructors share one shape: a list of `Trs`.
using R2Step = StepRel<11>;
using R2StepEq = StepRel<12>;
using R2Steps = StepRel<13>;
using R2StepsEq = StepRel<14>;
using R2StepsNF = StepRel<15>;
using R2ParStep = StepRel<16>;
using R2RootStep = StepRel<17>;
using R2RootStepEq = StepRel<18>;
using R2RootSteps = StepRel<19>;
using R2RootStepsEq = StepRel<20>;
using R2NonRootStep = StepRel<21>;
using R2NonRootStepEq = StepRel<22>;
using R2NonRootSteps = StepRel<23>;
using R2NonRootStepsEq = StepRel<24>;
using R2Meet = StepRel<25>;
using R2Join = StepRel<26>;
using Alt = std::variant<R2GTT, R2Diag, R2Prod, R2Inv, R2Union, R2Inter, R2Diff, R2Comp, R2Eq,
                         R2Reflc, R2Step, R2StepEq, R2Steps, R2StepsEq, R2StepsNF, R2ParStep,
                         R2RootStep, R2RootStepEq, R2RootSteps, R2RootStepsEq, R2NonRootStep,
                         R2NonRootStepEq, R2NonRootSteps, R2NonRootStepsEq, R2Meet, R2Join>;
} // namespace rr2

namespace rr1 {
struct R1Terms;
struct R1NF;
struct R1Inf;
struct R1Proj;
struct R1Union;
struct R1Inter;
struct R1Diff;
struct R1Fin;
using Alt = std::variant<R1Terms, R1NF, R1Inf, R1Proj, R1Union, R1Inter, R1Diff, R1Fin>;
} // namespace rr1

namespace formula {
struct FRR1;
struct FRR2;
struct FAnd;
struct FOr;
struct FNot;
struct FExists;
struct FForall;
struct FTrue;
struct FFalse;
struct FExtendSig;
struct FRestrict;
using Alt = std::variant<FRR1, FRR2, FAnd, FOr, FNot, FExists, FForall, FTrue, FFalse, FExtendSig,
                         FRestrict>;
} // namespace formula

namespace inference {
struct IRR1;
struct IRR2;
struct IAnd;
struct IOr;
struct INot;
struct IExists;
struct IRename;
struct INNFPlus;
struct IRepl;
using Alt = std::variant<IRR1, IRR2, IAnd, IOr, INot, IExists, IRename, INNFPlus, IRepl>;
} // namespace inference

namespace detail {
// The common shape of a handle: one shared node whose alternative is `Alt`.
template <class AltT>
class Handle {
public:
  using Alt = AltT;

  // The 1-based position of the value's constructor among those of its type.
  int position() const;
  // The alternative with its fields.
  const Alt& alt() const;
  // The fields, when the value was built with constructor `A`; else null.
  template <class A>
  const A* get_if() const {
    return std::get_if<A>(&alt());
  }
  // The fields of constructor `A`; throws std::bad_variant_access otherwise.
  template <class A>
  const A& get() const {
    return std::get<A>(alt());
  }
  // Node identity: equal for two handles of one shared value. Useful as a key
  // for memoising work over shared sub-values.
  const void* identity() const { return node_.get(); }
  const NodePtr& node() const { return node_; }

  explicit Handle(NodePtr node) : node_(std::move(node)) {}

private:
  NodePtr node_;
};
} // namespace detail

class GTT_rel : public detail::Handle<gtt::Alt> {
public:
  enum class Ctor : std::uint8_t { ARoot, GInv, AUnion, ATrancl, GTrancl, AComp, GComp, GSteps };
  using Handle::Handle;
  Ctor ctor() const { return static_cast<Ctor>(position() - 1); }
};

class RR2_rel : public detail::Handle<rr2::Alt> {
public:
  enum class Ctor : std::uint8_t {
    R2GTT,
    R2Diag,
    R2Prod,
    R2Inv,
    R2Union,
    R2Inter,
    R2Diff,
    R2Comp,
    R2Eq,
    R2Reflc,
    R2Step,
    R2StepEq,
    R2Steps,
    R2StepsEq,
    R2StepsNF,
    R2ParStep,
    R2RootStep,
    R2RootStepEq,
    R2RootSteps,
    R2RootStepsEq,
    R2NonRootStep,
    R2NonRootStepEq,
    R2NonRootSteps,
    R2NonRootStepsEq,
    R2Meet,
    R2Join
  };
  using Handle::Handle;
  Ctor ctor() const { return static_cast<Ctor>(position() - 1); }
};

class RR1_rel : public detail::Handle<rr1::Alt> {
public:
  enum class Ctor : std::uint8_t { R1Terms, R1NF, R1Inf, R1Proj, R1Union, R1Inter, R1Diff, R1Fin };
  using Handle::Handle;
  Ctor ctor() const { return static_cast<Ctor>(position() - 1); }
};

class Formula : public detail::Handle<formula::Alt> {
public:
  enum class Ctor : std::uint8_t {
    FRR1,
    FRR2,
    FAnd,
    FOr,
    FNot,
    FExists,
    FForall,
    FTrue,
    FFalse,
    FExtendSig,
    FRestrict
  };
  using Handle::Handle;
  Ctor ctor() const { return static_cast<Ctor>(position() - 1); }
};

class Inference : public detail::Handle<inference::Alt> {
public:
  enum class Ctor : std::uint8_t { IRR1, IRR2, IAnd, IOr, INot, IExists, IRename, INNFPlus, IRepl };
  using Handle::Handle;
  Ctor ctor() const { return static_cast<Ctor>(position() - 1); }
};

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
