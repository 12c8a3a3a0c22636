// Built-in rewrite relations, the structural map of formulas and fRestrict.
#include "checker/certificate/builtins.hpp"
#include "checker/certificate/builtins_named.hpp"

#include <gtest/gtest.h>

namespace quorlin::zep {
namespace {

// Two different directions and numbers, so that a swapped or lost entry changes the relation.
const Ftrs_list R{Fwd(0), Bwd(1)};

// Equality here is on the structure of the built expressions, not on the relations they denote, so
// each builder must produce exactly the listed constructors.
TEST(Builtins, ShapesOfTheStepRelations) {
  const Gtt_rel root = ARoot(R);
  // The table uses two closures that must not be confused: GTrancl(root) for steps at any position
  // or below the root, and ATrancl(root) for the sequences of root steps.
  const Gtt_rel closure = GTrancl(root);
  struct Row {
    const char* name;
    Rr2_rel got, want;
  } rows[] = {
      {"r2Step", r2Step(R), R2GTT_Rel(root, PAny, ESingle)},
      {"r2StepEq", r2StepEq(R), R2Union(R2GTT_Rel(root, PAny, ESingle), r2Eq())},
      {"r2Steps", r2Steps(R), R2GTT_Rel(closure, PAny, EStrictParallel)},
      {"r2StepsEq", r2StepsEq(R), R2GTT_Rel(closure, PAny, EParallel)},
      {"r2StepsNF", r2StepsNF(R),
       R2Inter(R2GTT_Rel(closure, PAny, EParallel), R2Prod(R1Terms(), R1NF(R)))},
      {"r2ParStep", r2ParStep(R), R2GTT_Rel(root, PAny, EParallel)},
      {"r2RootStep", r2RootStep(R), R2GTT_Rel(root, PRoot, ESingle)},
      {"r2RootStepEq", r2RootStepEq(R), R2Union(R2GTT_Rel(root, PRoot, ESingle), r2Eq())},
      {"r2RootSteps", r2RootSteps(R), R2GTT_Rel(ATrancl(root), PRoot, ESingle)},
      {"r2RootStepsEq", r2RootStepsEq(R),
       R2Union(R2GTT_Rel(ATrancl(root), PRoot, ESingle), r2Eq())},
      {"r2NonRootStep", r2NonRootStep(R), R2GTT_Rel(root, PNonRoot, ESingle)},
      {"r2NonRootStepEq", r2NonRootStepEq(R), R2Union(R2GTT_Rel(root, PNonRoot, ESingle), r2Eq())},
      {"r2NonRootSteps", r2NonRootSteps(R), R2GTT_Rel(closure, PNonRoot, EStrictParallel)},
      {"r2NonRootStepsEq", r2NonRootStepsEq(R), R2GTT_Rel(closure, PNonRoot, EParallel)},
      {"r2Join", r2Join(R), R2GTT_Rel(GComp(closure, GInv(closure)), PAny, EParallel)},
      {"r2Meet", r2Meet(R), R2GTT_Rel(GComp(GInv(closure), closure), PAny, EParallel)},
      {"r2Reflc", r2Reflc(r2Eq()), R2Union(r2Eq(), r2Eq())},
  };
  // All rows share one expectation, so the printed name is what identifies a failing builder.
  for (const Row& r : rows)
    EXPECT_TRUE(r.got == r.want) << r.name;
  EXPECT_TRUE(gSteps(R) == closure);
  // Finiteness is expressed as a complement: the terms of R1Terms that are not in R1Inf of the
  // relation.
  EXPECT_TRUE(r1Fin(r2Step(R)) == R1Diff(R1Terms(), R1Inf(r2Step(R))));
  EXPECT_TRUE(r2Eq() == R2Diag(R1Terms()));
  // The empty conjunction is true and the empty disjunction false.
  EXPECT_TRUE(fTrue() == FAnd({}) && fFalse() == FOr({}));
}

TEST(Builtins, ListsAreStoredAsGivenAndNothingIsSimplified) {
  EXPECT_TRUE(r2Step({}) == R2GTT_Rel(ARoot({}), PAny, ESingle));
  // Order and repetition in the list both count, so a builder must not sort or remove duplicates.
  EXPECT_FALSE(r2Step({Fwd(0), Bwd(0)}) == r2Step({Bwd(0), Fwd(0)}));
  EXPECT_FALSE(r2Step({Fwd(0)}) == r2Step({Fwd(0), Fwd(0)}));
  EXPECT_TRUE(r2StepEq(R) == r2Reflc(r2Step(R)));
  EXPECT_TRUE(r2RootStepEq(R) == r2Reflc(r2RootStep(R)));
  EXPECT_TRUE(r2NonRootStepEq(R) == r2Reflc(r2NonRootStep(R)));
  EXPECT_TRUE(r2RootStepsEq(R) == r2Reflc(r2RootSteps(R)));
  EXPECT_FALSE(r2Join(R) == r2Meet(R));
  EXPECT_FALSE(r2Steps(R) == r2StepsEq(R));
  EXPECT_TRUE(r2StepsNF(R).left() == r2StepsEq(R));
  EXPECT_TRUE(r2Steps(R).gtt() == gSteps(R));
  // The join shares one closure node between its operands.
  const Gtt_rel c = r2Join(R).gtt();
  // same_object asks for the very same node, which is stronger than equality: the closure under
  // GInv on the right must be the left operand itself, not an equal copy.
  EXPECT_TRUE(c.left().same_object(c.right().arg()));
}

// A formula with references at every depth.
Formula everywhere(const Ftrs& a, const Ftrs& b) {
  // a and b are spread over lists, both component kinds and nested relations, so a mapping that
  // skips one kind of node leaves an old reference behind and the comparison fails.
  Rr2_rel step = r2Step({a});
  Rr1_rel nf = R1NF({b, a});
  return FAnd({FOr({FRR1(R1Inf(step), 0), FNot(FRR1(R1Proj(1, r2Join({b})), 3))}),
               FExists(FForall(FRR2(R2Comp(step, R2Prod(nf, R1Terms())), 1, 0))),
               FRR2(R2GTT_Rel(AUnion(AComp(ARoot({a}), ARoot({b})), GInv(ATrancl(ARoot({b})))),
                              PNonRoot, EStrictParallel),
                    2, 2),
               FRR1(R1Diff(R1Union(nf, R1Terms()), R1Inter(nf, nf)), 4)});
}

TEST(FRestrict, RenumbersEveryReference) {
  const Formula phi = everywhere(Fwd(0), Bwd(1));
  // A reference's number is an index into the list: 0 becomes 2 and 1 becomes 0, while Fwd and Bwd
  // stay as they were.
  EXPECT_TRUE(fRestrict(phi, {2, 0}) == everywhere(Fwd(2), Bwd(0)));
  // An index past the end of the list maps to 0, so with an empty list both references get number
  // 0.
  EXPECT_TRUE(fRestrict(phi, {}) == everywhere(Fwd(0), Bwd(0)));
  EXPECT_TRUE(fRestrict(phi, {1, 1}) == everywhere(Fwd(1), Bwd(1)));
  EXPECT_TRUE(fRestrict(FRR1(R1NF({Bwd(7)}), 0), {2, 0}) == FRR1(R1NF({Bwd(0)}), 0));
  // Nested restrictions: the inner list first.
  EXPECT_TRUE(fRestrict(fRestrict(FRR1(R1NF({Fwd(0)}), 0), {1}), {3, 4}) ==
              FRR1(R1NF({Fwd(4)}), 0));
  // Repetitions stay.
  EXPECT_TRUE(fRestrict(FRR2(R2GTT_Rel(ARoot({Fwd(0), Fwd(1)}), PAny, ESingle), 0, 1), {1, 1}) ==
              FRR2(R2GTT_Rel(ARoot({Fwd(1), Fwd(1)}), PAny, ESingle), 0, 1));
  // Formulas without references come back equal.
  EXPECT_TRUE(fRestrict(FRR2(r2Eq(), 0, 1), {5}) == FRR2(r2Eq(), 0, 1));
  EXPECT_TRUE(fRestrict(fTrue(), {5}) == fTrue());
}

TEST(MapFormula, IdentityAndSharing) {
  const Formula phi = everywhere(Fwd(3), Bwd(2));
  EXPECT_TRUE(map_formula([](const Ftrs& r) { return r; }, phi) == phi);
  // A shared subexpression is mapped once and stays shared.
  Formula a = FRR1(R1NF({Fwd(0)}), 0);
  Formula s = FAnd({a, a});
  // Each round adds one node whose two children are the same object, so the graph stays at about
  // 200 nodes. A mapping that visited children without remembering results would never finish.
  for (int i = 0; i < 200; ++i)
    s = FAnd({s, s}); // 2^200 leaves unfolded
  Formula m = map_formula([](const Ftrs& r) { return Ftrs(r.dir(), r.number() + Nat(1)); }, s);
  // Equality would not show that sharing survived, and comparing the unfolded trees could be
  // hopeless; node identity settles it at once.
  EXPECT_TRUE(m.list()[0].same_object(m.list()[1]));
  Formula leaf = m;
  // Following the first child is enough to reach a leaf, since both children of each FAnd are the
  // same node.
  while (leaf.alt() == Formula_alt::FAnd)
    leaf = leaf.list()[0];
  EXPECT_TRUE(leaf == FRR1(R1NF({Fwd(1)}), 0));
  // The function may change the direction as well as the number, and the single-sort maps apply it
  // just as map_formula does.
  EXPECT_TRUE(map_rr1_rel([](const Ftrs& r) { return Bwd(r.number()); }, R1NF({Fwd(1)})) ==
              R1NF({Bwd(1)}));
  EXPECT_TRUE(map_gtt_rel([](const Ftrs&) { return Fwd(9); }, gSteps({Bwd(0)})) ==
              gSteps({Fwd(9)}));
  EXPECT_TRUE(map_rr2_rel([](const Ftrs&) { return Fwd(9); }, r2Join({Bwd(0)})) ==
              r2Join({Fwd(9)}));
}

// A chain of 200000 negations could exhaust the call stack if each level used a frame. The
// expected chain h is built separately, so the comparison has to walk the full depth too, as does
// releasing the three chains at the end.
TEST(MapFormula, DeepFormulasUseNoRecursion) {
  Formula f = FRR1(R1NF({Fwd(0)}), 0);
  for (int i = 0; i < 200000; ++i)
    f = FNot(f);
  Formula g = fRestrict(f, {4});
  Formula h = FRR1(R1NF({Fwd(4)}), 0);
  for (int i = 0; i < 200000; ++i)
    h = FNot(h);
  EXPECT_TRUE(g == h);
}

} // namespace
} // namespace quorlin::zep
