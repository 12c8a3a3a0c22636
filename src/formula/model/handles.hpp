// The model's handles (see model.hpp for the invariants): integers and lists, the enumerations,
// the small records, and one handle class per recursive type over the `std::variant` of its
// alternatives, which alternatives.hpp defines.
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

} // namespace quorlin::model
