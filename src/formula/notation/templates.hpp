// Property templates: the fixed formulas that the property keywords of the
// formula notation expand into, and the folds that the connective levels
// build their values with.
//
// Invariants: templates are pure constructions; no argument is checked and no
// template holds an `FExtendSig` of its own (the keyword layer wraps whole
// templates). The closed templates and the constant relations are built once
// and shared by every use. Variable indices follow the model: a quantifier
// binds index 0 of its body, so a term template places the variable it is
// given at k + 1 under one quantifier and k + 2 under two.
#pragma once

#include "src/formula/model/model.hpp"

#include <string_view>

namespace quorlin::notation {

using model::Formula;
using model::Int;
using model::List;
using model::RR1_rel;
using model::RR2_rel;
using model::Trs;

// The source name under which formula text is read.
inline constexpr std::string_view sourceName = "<formula>";

// A one-step relation and its many-step closure.
struct StepPair {
  RR2_rel a;
  RR2_rel b;
};

// Shared constant relations over rewrite system 0.
const RR2_rel& stepFwd0();          // R2Step [Fwd 0], "->"
const RR2_rel& stepsFwd0();         // R2Steps [Fwd 0], "->+"
const RR2_rel& stepsEqFwd0();       // R2StepsEq [Fwd 0], "->*"
const RR2_rel& stepsNFFwd0();       // R2StepsNF [Fwd 0], "->!"
const RR2_rel& parStepFwd0();       // R2ParStep [Fwd 0], "-||->"
const RR2_rel& stepBwd0();          // R2Step [Bwd 0], "<-"
const RR2_rel& stepsEqBwd0();       // R2StepsEq [Bwd 0], "*<-"
const RR2_rel& conversion0();       // R2StepsEq [Fwd 0, Bwd 0], "<->*"
const RR1_rel& normalForms0();      // R1NF [Fwd 0]
const StepPair& defaultStepPair();  // (R2Step [Fwd 0], R2StepsEq [Fwd 0])
const StepPair& parallelStepPair(); // (R2ParStep [Fwd 0], R2StepsEq [Fwd 0])

// Closed templates for rewrite system 0.
const Formula& crTemplate();
const Formula& unrTemplate();
const Formula& nfpTemplate();
const Formula& uncTemplate();
const Formula& snTemplate();
const Formula& wnTemplate();

// Parameterised closed templates.
Formula confluenceTemplate(const RR2_rel& a, const RR2_rel& b);
Formula confluenceTemplate(const StepPair& p);
Formula strongConfluenceTemplate(const RR2_rel& a, const RR2_rel& b);
Formula strongConfluenceTemplate(const StepPair& p);
Formula diamondTemplate(const RR2_rel& r);
Formula commutationTemplate(const List<Int>& is, const List<Int>& js);
Formula localCommutationTemplate(const List<Int>& is, const List<Int>& js);

// Certifiable forms with the count first: FExtendSig(template(pair), n).
Formula confluenceTemplate(Int n, const StepPair& p);
Formula strongConfluenceTemplate(Int n, const StepPair& p);

// Term templates: the property of the term that variable k denotes.
Formula crTermTemplate(Int k);
Formula wcrTermTemplate(Int k);
Formula scrTermTemplate(const StepPair& p, Int k);
Formula unTermTemplate(const StepPair& p, Int k); // the pair is ignored
Formula diamondTermTemplate(const RR2_rel& r, Int k);
Formula wnTermTemplate(Int k);
Formula nfpTermTemplate(Int k);
Formula snTermTemplate(Int k);
Formula nfTermTemplate(Int k);
Formula infTermTemplate(const RR2_rel& r, Int k);
Formula finTermTemplate(const RR2_rel& r, Int k);

// The same templates under the names the generic grammar's users know.
// Where a name means something else there, it gets a name of its own:
// `diamondTemplate` stays the bare template, while the wrapped form with its
// fixed count 2 is `openDiamondTemplate`.
Formula confluenceFormula(const StepPair& p);
Formula strongConfluenceFormula(const StepPair& p);
const Formula& unrFormula();
Formula unrFormula(const StepPair& ignored);
Formula diamondFormula(const RR2_rel& r);
Formula openDiamondTemplate(const RR2_rel& r); // FExtendSig(diamondFormula(r), 2)
Formula termConfluenceFormula(Int i);
Formula termLocalConfluenceFormula(Int i);
Formula termWeakNormalisationFormula(Int i);
Formula termNormalFormPropertyFormula(Int i);
Formula termStrongNormalisationFormula(Int i);
Formula termNormalFormFormula(Int i);
Formula termStrongConfluenceFormula(const StepPair& p, Int i);
Formula termUniqueNormalFormsFormula(const StepPair& ignored, Int i);
Formula termDiamondFormula(const RR2_rel& r, Int i);
Formula termInfiniteFormula(const RR2_rel& r, Int i);
Formula termFiniteFormula(const RR2_rel& r, Int i);

// The count that the diamond keyword of the ordinary grammar carries.
inline constexpr Int diamondOpenCount = 2;

// Folds of the connective chains. `fOrList`/`fAndList` accept any list; the
// chains are applied to non-empty lists only (an empty list is a programming
// error). The equivalence chains build the rest of the chain once and share
// it between both implications, so their size in distinct nodes is linear.
Formula fOrList(List<Formula> fs);
Formula fAndList(List<Formula> fs);
Formula fImpliesChain(const List<Formula>& fs);
Formula fIffChain(const List<Formula>& fs);
Formula fImpliesChain(const Formula& x, const List<Formula>& rest);
Formula fIffChain(const Formula& x, const List<Formula>& rest);
RR2_rel r2InterChain(const List<RR2_rel>& rs);
RR2_rel r2UnionChain(const List<RR2_rel>& rs);
RR2_rel r2ImpliesChain(const List<RR2_rel>& rs);
RR2_rel r2IffChain(const List<RR2_rel>& rs);
RR2_rel r2InterChain(const RR2_rel& x, const List<RR2_rel>& rest);
RR2_rel r2UnionChain(const RR2_rel& x, const List<RR2_rel>& rest);
RR2_rel r2ImpliesChain(const RR2_rel& x, const List<RR2_rel>& rest);
RR2_rel r2IffChain(const RR2_rel& x, const List<RR2_rel>& rest);

} // namespace quorlin::notation
