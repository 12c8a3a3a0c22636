/*
 * Builds the formula trees for rewriting properties out of a few shared relations. Closed
 * properties about pairs of terms mostly go through twoVariableForm, and properties of one given
 * term that compare two successors go through termForm, which shifts the given variable past the
 * new quantifiers. Constant relations and formulas are function-local statics, so they can be
 * built from one another on first use in any order. The folds at the end join lists of operands
 * into right-nested chains.
 */
#include "src/formula/notation/templates.hpp"

#include <cassert>
#include <cstdint>
#include <utility>

namespace quorlin::notation {

using namespace quorlin::model;

namespace {

// Index arithmetic of machine integers: wraps instead of overflowing.
Int plus(Int k, Int d) {
  // Signed overflow is undefined in C++, and k arrives unchecked, so the sum is taken on unsigned
  // values.
  return static_cast<Int>(static_cast<std::uint64_t>(k) + static_cast<std::uint64_t>(d));
}

List<Trs> forward(const List<Int>& ns) {
  List<Trs> ts;
  ts.reserve(ns.size());
  for (Int n : ns)
    ts.push_back(Fwd(n));
  return ts;
}

// For all pairs of terms: if related by the peak, then related by the valley.
Formula twoVariableForm(const RR2_rel& peak, const RR2_rel& valley) {
  // Index 0 is the inner quantifier's variable and 1 the outer's. The implication is spelled as
  // "not peak, or valley".
  return FForall(FForall(FOr({FNot(FRR2(peak, 0, 1)), FRR2(valley, 0, 1)})));
}

// Any two s-successors of the term of variable k are related by the valley.
Formula termForm(Int k, const RR2_rel& s, const RR2_rel& valley) {
  // Two quantifiers stand between the body and the given variable. For k = 0 the body reads s(2,
  // 0) and s(2, 1) implies valley(0, 1).
  Int outer = plus(k, 2);
  return FForall(
      FForall(FOr({FNot(FAnd({FRR2(s, outer, 0), FRR2(s, outer, 1)})), FRR2(valley, 0, 1)})));
}

// The joining side of the term templates: R2Comp(->*, R2Inv(->*)).
const RR2_rel& joinable0() {
  static const RR2_rel r = R2Comp(stepsEqFwd0(), R2Inv(stepsEqFwd0()));
  return r;
}

} // namespace

const RR2_rel& stepFwd0() {
  static const RR2_rel r = R2Step({Fwd(0)});
  return r;
}
const RR2_rel& stepsFwd0() {
  static const RR2_rel r = R2Steps({Fwd(0)});
  return r;
}
const RR2_rel& stepsEqFwd0() {
  static const RR2_rel r = R2StepsEq({Fwd(0)});
  return r;
}
const RR2_rel& stepsNFFwd0() {
  static const RR2_rel r = R2StepsNF({Fwd(0)});
  return r;
}
const RR2_rel& parStepFwd0() {
  static const RR2_rel r = R2ParStep({Fwd(0)});
  return r;
}
const RR2_rel& stepBwd0() {
  static const RR2_rel r = R2Step({Bwd(0)});
  return r;
}
const RR2_rel& stepsEqBwd0() {
  static const RR2_rel r = R2StepsEq({Bwd(0)});
  return r;
}
const RR2_rel& conversion0() {
  static const RR2_rel r = R2StepsEq({Fwd(0), Bwd(0)});
  return r;
}
const RR1_rel& normalForms0() {
  static const RR1_rel s = R1NF({Fwd(0)});
  return s;
}
const StepPair& defaultStepPair() {
  static const StepPair p{stepFwd0(), stepsEqFwd0()};
  return p;
}
// The many-step half stays "->*": a parallel step is a finite run of ordinary steps, so repeating
// either kind reaches the same terms.
const StepPair& parallelStepPair() {
  static const StepPair p{parStepFwd0(), stepsEqFwd0()};
  return p;
}

// ---------------------------------------------------------------------------
// Closed templates.

const Formula& crTemplate() {
  // The peak has one step on the left and many on the right. Requiring such peaks to join is
  // equivalent to full confluence, though the formula is not symmetric.
  static const Formula f =
      twoVariableForm(R2Comp(stepBwd0(), stepsEqFwd0()), R2Comp(stepsEqFwd0(), stepsEqBwd0()));
  return f;
}

const Formula& unrTemplate() {
  // Two normal forms reached from one common term must be equal.
  static const Formula f = twoVariableForm(R2Comp(R2Inv(stepsNFFwd0()), stepsNFFwd0()), R2Eq);
  return f;
}

const Formula& nfpTemplate() {
  // Read as an implication: if 0 and 1 are convertible and 1 is a normal form, then 0 rewrites to
  // 1. R1Terms leaves variable 0 unrestricted.
  static const Formula f = FForall(FForall(FOr(
      {FNot(FAnd({FRR2(R2Prod(R1Terms, normalForms0()), 0, 1), FNot(FRR2(stepsEqFwd0(), 0, 1))})),
       FNot(FRR2(conversion0(), 0, 1))})));
  return f;
}

const Formula& uncTemplate() {
  static const Formula f = FForall(FForall(
      FOr({FNot(FAnd({FRR2(R2Prod(normalForms0(), normalForms0()), 0, 1), FNot(FRR2(R2Eq, 0, 1))})),
           FNot(FRR2(conversion0(), 0, 1))})));
  return f;
}

const Formula& snTemplate() {
  // Both halves are needed. A rule a -> a leaves finitely many reducts and is caught only by the
  // loop test; a -> f(a) never repeats a term and is caught only by the finiteness test.
  static const Formula f =
      FAnd({FForall(FNot(FRR2(stepsFwd0(), 0, 0))), FForall(FRR1(R1Fin(stepsEqFwd0()), 0))});
  return f;
}

const Formula& wnTemplate() {
  // Inside both quantifiers, 1 is the outer term and 0 the normal form it must reach.
  static const Formula f =
      FForall(FExists(FAnd({FRR2(stepsEqFwd0(), 1, 0), FRR1(normalForms0(), 0)})));
  return f;
}

// ---------------------------------------------------------------------------
// Parameterised closed templates.

Formula confluenceTemplate(const RR2_rel& a, const RR2_rel& b) {
  // What is asked depends on the arguments: a = b gives the diamond property of that relation,
  // while the pair "->", "->*" asks that one-step peaks join.
  return twoVariableForm(R2Comp(R2Inv(a), a), R2Comp(b, R2Inv(b)));
}
Formula confluenceTemplate(const StepPair& p) { return confluenceTemplate(p.a, p.b); }
Formula confluenceTemplate(Int n, const StepPair& p) {
  return FExtendSig(confluenceTemplate(p), n);
}

Formula strongConfluenceTemplate(const RR2_rel& a, const RR2_rel& b) {
  // One side may take at most one a-step and the other any b-path. Fixing the sides loses nothing,
  // because the quantifiers also cover each peak with its two ends swapped.
  return twoVariableForm(R2Comp(R2Inv(a), a), R2Comp(R2Reflc(a), R2Inv(b)));
}
Formula strongConfluenceTemplate(const StepPair& p) { return strongConfluenceTemplate(p.a, p.b); }
Formula strongConfluenceTemplate(Int n, const StepPair& p) {
  return FExtendSig(strongConfluenceTemplate(p), n);
}

Formula diamondTemplate(const RR2_rel& r) { return confluenceTemplate(r, r); }

Formula commutationTemplate(const List<Int>& is, const List<Int>& js) {
  RR2_rel i = R2StepsEq(forward(is));
  RR2_rel jInv = R2Inv(R2StepsEq(forward(js)));
  // The roles cross over: the end reached by js continues with is, and the end reached by is
  // continues with js. Swapping just one pair of operands would state a different property.
  return twoVariableForm(R2Comp(jInv, i), R2Comp(i, jInv));
}

Formula localCommutationTemplate(const List<Int>& is, const List<Int>& js) {
  List<Trs> iTrs = forward(is);
  List<Trs> jTrs = forward(js);
  // Only single steps form the peak here, while the valley may still use many steps on both sides.
  return twoVariableForm(R2Comp(R2Inv(R2Step(jTrs)), R2Step(iTrs)),
                         R2Comp(R2StepsEq(iTrs), R2Inv(R2StepsEq(jTrs))));
}

// ---------------------------------------------------------------------------
// Term templates.

Formula crTermTemplate(Int k) { return termForm(k, stepsEqFwd0(), joinable0()); }
Formula wcrTermTemplate(Int k) { return termForm(k, stepFwd0(), joinable0()); }
Formula scrTermTemplate(const StepPair& p, Int k) {
  return termForm(k, p.a, R2Comp(R2Reflc(p.a), R2Inv(p.b)));
}
Formula unTermTemplate(const StepPair&, Int k) { return termForm(k, stepsNFFwd0(), R2Eq); }
Formula diamondTermTemplate(const RR2_rel& r, Int k) { return termForm(k, r, R2Comp(r, R2Inv(r))); }
Formula wnTermTemplate(Int k) { return FExists(FRR2(stepsNFFwd0(), plus(k, 1), 0)); }
Formula nfpTermTemplate(Int k) {
  // Independent of k, so it is built once: pairs that are convertible and whose second term is a
  // normal form.
  static const RR2_rel convertibleToNF = R2Inter(conversion0(), R2Prod(R1Terms, normalForms0()));
  Int outer = plus(k, 1);
  return FForall(FOr({FNot(FRR2(convertibleToNF, outer, 0)), FRR2(stepsEqFwd0(), outer, 0)}));
}
Formula snTermTemplate(Int k) {
  // This shared piece has a free variable 0, so it has meaning only directly under the quantifier
  // that binds it.
  static const Formula noLoop = FNot(FRR2(stepsFwd0(), 0, 0));
  static const RR1_rel finite = R1Fin(stepsEqFwd0());
  // Every reduct of the given term must be loop-free, not just the term itself. The finiteness
  // atom stands outside the quantifier and therefore uses k, while the atom inside uses k + 1.
  return FAnd({FForall(FOr({FNot(FRR2(stepsEqFwd0(), plus(k, 1), 0)), noLoop})), FRR1(finite, k)});
}
Formula nfTermTemplate(Int k) { return FRR1(normalForms0(), k); }
Formula infTermTemplate(const RR2_rel& r, Int k) { return FRR1(R1Inf(r), k); }
Formula finTermTemplate(const RR2_rel& r, Int k) { return FRR1(R1Fin(r), k); }

// ---------------------------------------------------------------------------
// Second names.

Formula confluenceFormula(const StepPair& p) { return confluenceTemplate(p); }
Formula strongConfluenceFormula(const StepPair& p) { return strongConfluenceTemplate(p); }
const Formula& unrFormula() { return unrTemplate(); }
// Returns a copy of the shared formula, unlike the overload without a pair, which returns a
// reference to it.
Formula unrFormula(const StepPair&) { return unrTemplate(); }
Formula diamondFormula(const RR2_rel& r) { return diamondTemplate(r); }
Formula openDiamondTemplate(const RR2_rel& r) {
  return FExtendSig(diamondFormula(r), diamondOpenCount);
}
Formula termConfluenceFormula(Int i) { return crTermTemplate(i); }
Formula termLocalConfluenceFormula(Int i) { return wcrTermTemplate(i); }
Formula termWeakNormalisationFormula(Int i) { return wnTermTemplate(i); }
Formula termNormalFormPropertyFormula(Int i) { return nfpTermTemplate(i); }
Formula termStrongNormalisationFormula(Int i) { return snTermTemplate(i); }
Formula termNormalFormFormula(Int i) { return nfTermTemplate(i); }
Formula termStrongConfluenceFormula(const StepPair& p, Int i) { return scrTermTemplate(p, i); }
Formula termUniqueNormalFormsFormula(const StepPair& p, Int i) { return unTermTemplate(p, i); }
Formula termDiamondFormula(const RR2_rel& r, Int i) { return diamondTermTemplate(r, i); }
Formula termInfiniteFormula(const RR2_rel& r, Int i) { return infTermTemplate(r, i); }
Formula termFiniteFormula(const RR2_rel& r, Int i) { return finTermTemplate(r, i); }

// ---------------------------------------------------------------------------
// Folds. Every chain is folded from the right with a loop, so long chains
// cost no stack.

Formula fOrList(List<Formula> fs) {
  // A single operand is returned bare, without a one-element disjunction around it. An empty list
  // still goes to FOr.
  if (fs.size() == 1) return std::move(fs.front());
  return FOr(std::move(fs));
}

Formula fAndList(List<Formula> fs) {
  if (fs.size() == 1) return std::move(fs.front());
  return FAnd(std::move(fs));
}

namespace {
template <class T, class Step>
T foldRight(const List<T>& xs, Step step) {
  // Callers must pass at least one element, since the fold starts from the last one; the check
  // disappears when NDEBUG is defined.
  assert(!xs.empty());
  T acc = xs.back();
  // The test decrements before the body runs, so the first index used is size - 2 and the unsigned
  // counter stops cleanly after 0. For [a, b, c] the result is step(a, step(b, c)); one element
  // comes back unchanged.
  for (std::size_t i = xs.size() - 1; i-- > 0;)
    acc = step(xs[i], acc);
  return acc;
}

template <class T>
List<T> cons(const T& x, const List<T>& rest) {
  List<T> all;
  all.reserve(rest.size() + 1);
  all.push_back(x);
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}
} // namespace

// Right nesting matters for implication: a, b, c becomes a => (b => c), which differs from (a =>
// b) => c.
Formula fImpliesChain(const List<Formula>& fs) { return foldRight(fs, fImplies); }
Formula fIffChain(const List<Formula>& fs) { return foldRight(fs, fIff); }
Formula fImpliesChain(const Formula& x, const List<Formula>& rest) {
  // Putting x in front keeps the list non-empty even when rest is empty, in which case the result
  // is x itself. The other overloads taking a first operand rely on the same step.
  return fImpliesChain(cons(x, rest));
}
Formula fIffChain(const Formula& x, const List<Formula>& rest) { return fIffChain(cons(x, rest)); }

RR2_rel r2InterChain(const List<RR2_rel>& rs) { return foldRight(rs, R2Inter); }
RR2_rel r2UnionChain(const List<RR2_rel>& rs) { return foldRight(rs, R2Union); }
RR2_rel r2ImpliesChain(const List<RR2_rel>& rs) { return foldRight(rs, r2Implies); }
RR2_rel r2IffChain(const List<RR2_rel>& rs) { return foldRight(rs, r2Iff); }
RR2_rel r2InterChain(const RR2_rel& x, const List<RR2_rel>& rest) {
  return r2InterChain(cons(x, rest));
}
RR2_rel r2UnionChain(const RR2_rel& x, const List<RR2_rel>& rest) {
  return r2UnionChain(cons(x, rest));
}
RR2_rel r2ImpliesChain(const RR2_rel& x, const List<RR2_rel>& rest) {
  return r2ImpliesChain(cons(x, rest));
}
RR2_rel r2IffChain(const RR2_rel& x, const List<RR2_rel>& rest) {
  return r2IffChain(cons(x, rest));
}

} // namespace quorlin::notation
