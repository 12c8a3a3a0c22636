// Property templates against the formulas written out by hand, and the
// sharing of the equivalence chains.
#include "src/formula/notation/templates.hpp"

#include "src/formula/notation/notation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorlin::notation {
namespace {

using namespace quorlin::model;

// Step sets for system 0: forward steps, backward steps, and both together, whose closure
// R2StepsEq(FB0) is conversion.
const List<Trs> S0{Fwd(0)};
const List<Trs> B0{Bwd(0)};
const List<Trs> FB0{Fwd(0), Bwd(0)};

// For all pairs (0, 1): not P(0, 1) or V(0, 1).
Formula peakValley(const RR2_rel& peak, const RR2_rel& valley) {
  // The implication is spelled as a disjunction because that is the shape the templates build.
  // Index 0 belongs to the inner quantifier and 1 to the outer one.
  return FForall(FForall(FOr({FNot(FRR2(peak, 0, 1)), FRR2(valley, 0, 1)})));
}

TEST(NotationTemplates, ClosedTemplates) {
  // The peak has a single backward step on one side and any number of forward steps on the other.
  // Asking that such peaks be joinable is equivalent to full confluence.
  EXPECT_EQ(crTemplate(),
            peakValley(R2Comp(R2Step(B0), R2StepsEq(S0)), R2Comp(R2StepsEq(S0), R2StepsEq(B0))));
  EXPECT_EQ(unrTemplate(), peakValley(R2Comp(R2Inv(R2StepsNF(S0)), R2StepsNF(S0)), R2Eq));
  // Read as an implication: if 0 and 1 are convertible and 1 is a normal form, then 0 reaches 1 by
  // forward steps.
  EXPECT_EQ(nfpTemplate(), FForall(FForall(FOr({FNot(FAnd({FRR2(R2Prod(R1Terms, R1NF(S0)), 0, 1),
                                                           FNot(FRR2(R2StepsEq(S0), 0, 1))})),
                                                FNot(FRR2(R2StepsEq(FB0), 0, 1))}))));
  // The same shape as above, but with both terms normal forms and equality as the conclusion.
  EXPECT_EQ(uncTemplate(),
            FForall(FForall(
                FOr({FNot(FAnd({FRR2(R2Prod(R1NF(S0), R1NF(S0)), 0, 1), FNot(FRR2(R2Eq, 0, 1))})),
                     FNot(FRR2(R2StepsEq(FB0), 0, 1))}))));
  // An infinite reduction either returns to a term or passes through infinitely many. The first
  // half rules out cycles, so it needs the irreflexive R2Steps; the second asks that each term
  // have finitely many reducts.
  EXPECT_EQ(snTemplate(),
            FAnd({FForall(FNot(FRR2(R2Steps(S0), 0, 0))), FForall(FRR1(R1Fin(R2StepsEq(S0)), 0))}));
  // The existential binds 0, which moves the universally quantified term to 1: term 1 must reach
  // some normal form 0.
  EXPECT_EQ(wnTemplate(), FForall(FExists(FAnd({FRR2(R2StepsEq(S0), 1, 0), FRR1(R1NF(S0), 0)}))));
  // Built once and shared.
  EXPECT_EQ(crTemplate().identity(), crTemplate().identity());
}

TEST(NotationTemplates, ParameterisedTemplates) {
  const RR2_rel step = R2Step(S0);
  const RR2_rel steps = R2StepsEq(S0);
  const RR2_rel par = R2ParStep(S0);
  // The pair supplies the single step for the peak, while the valley uses the many-step relation.
  EXPECT_EQ(confluenceTemplate(defaultStepPair()),
            peakValley(R2Comp(R2Inv(step), step), R2Comp(steps, R2Inv(steps))));
  EXPECT_EQ(strongConfluenceTemplate(parallelStepPair()),
            peakValley(R2Comp(R2Inv(par), par), R2Comp(R2Reflc(par), R2Inv(steps))));
  // Here one relation serves both the peak and the valley, unlike the pair-based templates above.
  EXPECT_EQ(diamondTemplate(steps),
            peakValley(R2Comp(R2Inv(steps), steps), R2Comp(steps, R2Inv(steps))));
  // The second list is the inverted side. For ({1}, {0}) the peak goes back by system 0 and
  // forward by system 1, and the valley goes forward by 1 and back by 0.
  EXPECT_EQ(commutationTemplate({1}, {0}),
            peakValley(R2Comp(R2Inv(R2StepsEq(S0)), R2StepsEq({Fwd(1)})),
                       R2Comp(R2StepsEq({Fwd(1)}), R2Inv(R2StepsEq(S0)))));
  // Order and duplicates survive: {0, 2, 0} gives three forward entries, not a sorted or reduced
  // set.
  EXPECT_EQ(commutationTemplate({0, 2, 0}, {1}),
            peakValley(R2Comp(R2Inv(R2StepsEq({Fwd(1)})), R2StepsEq({Fwd(0), Fwd(2), Fwd(0)})),
                       R2Comp(R2StepsEq({Fwd(0), Fwd(2), Fwd(0)}), R2Inv(R2StepsEq({Fwd(1)})))));
  // Empty lists still give the complete formula, over empty step sets. The peak takes one step and
  // the valley many.
  EXPECT_EQ(localCommutationTemplate({}, {}),
            peakValley(R2Comp(R2Inv(R2Step({})), R2Step({})),
                       R2Comp(R2StepsEq({}), R2Inv(R2StepsEq({})))));
  // The certifiable forms wrap the whole template; the open diamond has 2.
  EXPECT_EQ(confluenceTemplate(7, parallelStepPair()),
            FExtendSig(confluenceTemplate(parallelStepPair()), 7));
  // A count of 0 keeps the FExtendSig wrapper instead of collapsing to the bare template.
  EXPECT_EQ(strongConfluenceTemplate(0, defaultStepPair()),
            FExtendSig(strongConfluenceTemplate(defaultStepPair()), 0));
  EXPECT_EQ(openDiamondTemplate(step), FExtendSig(diamondTemplate(step), 2));
  EXPECT_EQ(diamondFormula(step), diamondTemplate(step));
  EXPECT_EQ(unrFormula(parallelStepPair()), unrTemplate());
}

TEST(NotationTemplates, TermTemplatesShiftTheirVariable) {
  const RR2_rel steps = R2StepsEq(S0);
  const RR2_rel join = R2Comp(steps, R2Inv(steps));
  // The free variable k is counted from outside the formula, so under the two quantifiers it
  // becomes k + 2. With k = 3 both peak atoms start from index 5, while 0 and 1 are the two
  // reducts.
  auto termForm = [](Int k, const RR2_rel& s, const RR2_rel& v) {
    return FForall(
        FForall(FOr({FNot(FAnd({FRR2(s, k + 2, 0), FRR2(s, k + 2, 1)})), FRR2(v, 0, 1)})));
  };
  EXPECT_EQ(crTermTemplate(0), termForm(0, steps, join));
  EXPECT_EQ(crTermTemplate(3), termForm(3, steps, join));
  EXPECT_EQ(wcrTermTemplate(1), termForm(1, R2Step(S0), join));
  EXPECT_EQ(scrTermTemplate(parallelStepPair(), 0),
            termForm(0, R2ParStep(S0), R2Comp(R2Reflc(R2ParStep(S0)), R2Inv(steps))));
  EXPECT_EQ(unTermTemplate(defaultStepPair(), 2), termForm(2, R2StepsNF(S0), R2Eq));
  // Either pair gives the same formula, since reaching a normal form is expressed by R2StepsNF(S0)
  // in both.
  EXPECT_EQ(unTermTemplate(parallelStepPair(), 2), unTermTemplate(defaultStepPair(), 2));
  EXPECT_EQ(diamondTermTemplate(R2Eq, 0), termForm(0, R2Eq, R2Comp(R2Eq, R2Inv(R2Eq))));
  // One quantifier shifts the variable by one, so 0 becomes 1.
  EXPECT_EQ(wnTermTemplate(0), FExists(FRR2(R2StepsNF(S0), 1, 0)));
  // Again a single quantifier: variable 4 appears as 5 and the normal form is 0.
  EXPECT_EQ(nfpTermTemplate(4),
            FForall(FOr({FNot(FRR2(R2Inter(R2StepsEq(FB0), R2Prod(R1Terms, R1NF(S0))), 5, 0)),
                         FRR2(steps, 5, 0)})));
  // The first half looks at terms reachable from the variable and sees it as 1; the finiteness
  // atom stands outside the quantifier and keeps index 0.
  EXPECT_EQ(snTermTemplate(0),
            FAnd({FForall(FOr({FNot(FRR2(steps, 1, 0)), FNot(FRR2(R2Steps(S0), 0, 0))})),
                  FRR1(R1Fin(steps), 0)}));
  EXPECT_EQ(nfTermTemplate(0), FRR1(R1NF(S0), 0));
  // Without a quantifier there is no shift, so 6 stays 6.
  EXPECT_EQ(infTermTemplate(steps, 6), FRR1(R1Inf(steps), 6));
  EXPECT_EQ(finTermTemplate(steps, 6), FRR1(R1Fin(steps), 6));
  EXPECT_EQ(termStrongNormalisationFormula(0), snTermTemplate(0));
}

TEST(NotationFolds, ListsAndChains) {
  const Formula a = FRR2(R2Eq, 0, 0);
  const Formula b = FRR2(R2Eq, 0, 1);
  const Formula c = FRR2(R2Eq, 1, 1);
  // An empty list gives the empty disjunction, which is false; the empty conjunction below is
  // true.
  EXPECT_EQ(fOrList({}), FOr({}));
  // Comparing identities shows that a single operand comes back as the same node, without a
  // one-element wrapper.
  EXPECT_EQ(fOrList({a}).identity(), a.identity());
  EXPECT_EQ(fOrList({a, b}), FOr({a, b}));
  EXPECT_EQ(fAndList({}), FAnd({}));
  EXPECT_EQ(fAndList({a}).identity(), a.identity());
  EXPECT_EQ(fAndList({a, b}), FAnd({a, b}));
  // The chain nests to the right, as a -> (b -> c), so the last operand is the one left without a
  // negation.
  EXPECT_EQ(fImpliesChain({a, b, c}), FOr({FNot(a), FOr({FNot(b), c})}));
  // The equivalence of the last two operands; the full chain uses it twice, once plain and once
  // negated.
  const Formula bc = FAnd({FOr({FNot(b), c}), FOr({FNot(c), b})});
  EXPECT_EQ(fIffChain({a, b, c}), FAnd({FOr({FNot(a), bc}), FOr({FNot(bc), a})}));
  EXPECT_EQ(fIffChain(a, {b, c}), fIffChain({a, b, c}));

  const RR2_rel r = R2Step(S0), s = R2Step(B0), t = R2Eq;
  EXPECT_EQ(r2InterChain({r, s, t}), R2Inter(r, R2Inter(s, t)));
  EXPECT_EQ(r2UnionChain({r, s, t}), R2Union(r, R2Union(s, t)));
  // Relations have no negation here, so "not r" is written as the difference from r2All.
  EXPECT_EQ(r2ImpliesChain({r, s}), R2Union(R2Diff(r2All, r), s));
  EXPECT_EQ(r2IffChain({r, s}),
            R2Inter(R2Union(R2Diff(r2All, r), s), R2Union(R2Diff(r2All, s), r)));
}

// Distinct formula nodes of a value built from FAnd, FOr, FNot and FRR2.
std::size_t distinctNodes(const Formula& root) {
  // Nodes are told apart by identity, not by value, so equal formulas built separately count
  // separately. The root keeps its nodes alive, which keeps the stored addresses unique during the
  // walk.
  std::unordered_set<const void*> seen;
  std::vector<Formula> stack{root};
  while (!stack.empty()) {
    Formula f = stack.back();
    stack.pop_back();
    // A node seen before is not expanded again. Without this the walk over a shared chain would
    // visit it as a tree and take exponential time.
    if (!seen.insert(f.identity()).second) continue;
    if (const auto* x = f.get_if<formula::FAnd>())
      stack.insert(stack.end(), x->fs.begin(), x->fs.end());
    if (const auto* x = f.get_if<formula::FOr>())
      stack.insert(stack.end(), x->fs.begin(), x->fs.end());
    if (const auto* x = f.get_if<formula::FNot>()) stack.push_back(x->f);
    // Parsed chains have a quantifier at the root. Without this branch their count would stop at
    // 1, and the linearity check would hold trivially as 0 == 0.
    if (const auto* x = f.get_if<formula::FForall>()) stack.push_back(x->f);
  }
  return seen.size();
}

// The rest of an equivalence chain is one shared value, so a chain of n
// operands has a number of distinct nodes linear in n, although read as a
// tree it doubles with every operand.
TEST(NotationFolds, EquivalenceChainsShareTheirRest) {
  // The atoms use different indices, so the repeated nodes come from the chain's structure and not
  // from equal operands.
  auto chain = [](int n) {
    List<Formula> fs;
    for (int i = 0; i < n; ++i)
      fs.push_back(FRR2(R2Eq, i, i));
    return fIffChain(fs);
  };
  std::size_t n10 = distinctNodes(chain(10));
  std::size_t n40 = distinctNodes(chain(40));
  std::size_t n60 = distinctNodes(chain(60));
  // Linear growth means 20 more operands add two thirds of what 30 add. With a shared rest, an
  // operand adds its atom, two negations, two disjunctions and a conjunction: 120 against 180.
  EXPECT_EQ(n60 - n40, (n40 - n10) * 2 / 3);
  EXPECT_LT(n60, 60u * 8);
}

TEST(NotationFolds, ParsedEquivalenceChainsShareTheirRest) {
  // The first operand is already in the text, so the loop starts at 1 and n counts operands, not
  // equivalence signs.
  auto parsed = [](int n) {
    std::string text = "forall x (x -> x";
    for (int i = 1; i < n; ++i)
      text += " <=> x -> x";
    parsing::Result<Formula> r = parseFormulaPrime(text + ")");
    EXPECT_TRUE(r);
    return distinctNodes(r.value());
  };
  std::size_t n10 = parsed(10), n40 = parsed(40), n60 = parsed(60);
  EXPECT_EQ(n60 - n40, (n40 - n10) * 2 / 3);
}

// The templates' second names are what the keywords read: the term forms under one
// quantifier, the ground step forms bare.
TEST(NotationTemplates, SecondNamesAreWhatTheKeywordsRead) {
  // The variable x is index 0 under its quantifier, which is why the term forms get 0. The last
  // two entries are closed and have no FForall around them.
  const std::vector<std::pair<std::string, Formula>> cases = {
      {"forall x (CR(x))", FForall(termConfluenceFormula(0))},
      {"forall x (WCR(x))", FForall(termLocalConfluenceFormula(0))},
      {"forall x (WN(x))", FForall(termWeakNormalisationFormula(0))},
      {"forall x (NFP(x))", FForall(termNormalFormPropertyFormula(0))},
      {"forall x (SN(x))", FForall(termStrongNormalisationFormula(0))},
      {"forall x (NF(x))", FForall(termNormalFormFormula(0))},
      {"forall x (SCR(-||->, x))", FForall(termStrongConfluenceFormula(parallelStepPair(), 0))},
      {"forall x (UN(x))", FForall(termUniqueNormalFormsFormula(defaultStepPair(), 0))},
      {"forall x (diamond(<-, x))", FForall(termDiamondFormula(R2Step(B0), 0))},
      {"forall x (Inf(->, x))", FForall(termInfiniteFormula(R2Step(S0), 0))},
      {"forall x (Fin(->*, x))", FForall(termFiniteFormula(R2StepsEq(S0), 0))},
      {"GWCR(-||->)", confluenceFormula(parallelStepPair())},
      {"GSCR", strongConfluenceFormula(defaultStepPair())},
  };
  for (const auto& [text, expected] : cases) {
    parsing::Result<Formula> r = parseFormulaPrime(text);
    ASSERT_TRUE(r) << text;
    // Compares the formula values themselves, so the check does not depend on how they are
    // rendered.
    EXPECT_EQ(r.value(), expected) << text;
  }
}
} // namespace
} // namespace quorlin::notation
