// Text rendering of model values.
#include "src/formula/model/model.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorlin::model {
namespace {

// Defers rendering of x at precedence d, so values of different types fit in one table. The
// closure owns a copy of x.
template <class T>
std::function<std::string()> at(Int d, T x) {
  return [d, x] {
    // renderPrec appends to its argument, so each call starts from an empty string and can be
    // repeated with the same result.
    std::string out;
    renderPrec(d, x, out);
    return out;
  };
}

// Rows must name T, as in list<Info>({}), because a braced list gives the compiler nothing to
// deduce it from. No precedence is passed, as the brackets already delimit the elements.
template <class T>
std::function<std::string()> list(List<T> xs) {
  return [xs] {
    std::string out;
    renderList(xs, out);
    return out;
  };
}

struct Case {
  const char* name;
  std::function<std::string()> text;
  // Compared with a std::string, so the characters are compared and not the pointers.
  const char* expected;
};

// Shared by the rows at precedence 0 and 11, so their expected texts differ only in the outer
// parentheses.
Certificate singleStep() { return Certificate({Step{0, INot(1), FTrue, {}}}, Empty, 0); }

// A constructor with arguments gets parentheses from precedence 11 upwards: Size(1, 2, 3) is bare
// at 10 and wrapped at 11. One without arguments never gets them. Arguments are written as at 11,
// so a negative number is wrapped there, as in Size (-1) 0 5. List elements and the parts of a
// step stand bare, as in IAnd [1,-2] and (-1,INot 0,FFalse,...). Commas have no space after them.
// The smallest integer has its own row because its magnitude does not fit in the signed type, so
// negating it before printing would overflow.
const std::vector<Case>& cases() {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid.
  static const std::vector<Case> all = {
      {"PRoot at 11", at(11, PRoot), "PRoot"},
      {"EDistribOrAnd at 0", at(0, EDistribOrAnd), "EDistribOrAnd"},
      {"EDistribOrAnd at 11", at(11, EDistribOrAnd), "EDistribOrAnd"},
      {"EDistribOrAnd at -5", at(-5, EDistribOrAnd), "EDistribOrAnd"},
      {"Claim at 11", at(11, Nonempty), "Nonempty"},
      {"ExtStep at 11", at(11, EStrictParallel), "EStrictParallel"},
      {"R2Eq at 11", at(11, R2Eq), "R2Eq"},
      {"FTrue at 11", at(11, FTrue), "FTrue"},
      {"R1Terms at 11", at(11, R1Terms), "R1Terms"},
      {"Size at 0", at(0, Size(1, 2, 3)), "Size 1 2 3"},
      {"Size at 10", at(10, Size(1, 2, 3)), "Size 1 2 3"},
      {"Size at -1", at(-1, Size(1, 2, 3)), "Size 1 2 3"},
      {"Size at 11", at(11, Size(1, 2, 3)), "(Size 1 2 3)"},
      {"Size at 12", at(12, Size(1, 2, 3)), "(Size 1 2 3)"},
      {"Size negative field", at(0, Size(-1, 0, 5)), "Size (-1) 0 5"},
      {"Fwd at 0", at(0, Fwd(0)), "Fwd 0"},
      {"Bwd negative at 11", at(11, Bwd(-2)), "(Bwd (-2))"},
      {"ARoot empty at 0", at(0, ARoot({})), "ARoot []"},
      {"ARoot empty at 11", at(11, ARoot({})), "(ARoot [])"},
      {"GSteps list", at(0, GSteps({Fwd(1), Bwd(0)})), "GSteps [Fwd 1,Bwd 0]"},
      {"GSteps negative element field", at(0, GSteps({Fwd(-1)})), "GSteps [Fwd (-1)]"},
      {"GInv nested", at(0, GInv(ARoot({Fwd(1)}))), "GInv (ARoot [Fwd 1])"},
      {"AUnion two nested", at(0, AUnion(GInv(ARoot({})), GTrancl(GSteps({})))),
       "AUnion (GInv (ARoot [])) (GTrancl (GSteps []))"},
      {"GComp", at(0, GComp(ARoot({}), ARoot({}))), "GComp (ARoot []) (ARoot [])"},
      {"GSteps empty", at(0, GSteps({})), "GSteps []"},
      {"ATrancl AComp", at(0, ATrancl(AComp(ARoot({}), GSteps({})))),
       "ATrancl (AComp (ARoot []) (GSteps []))"},
      {"R2GTT", at(0, R2GTT(ARoot({}), PRoot, ESingle)), "R2GTT (ARoot []) PRoot ESingle"},
      {"R2GTT GSteps", at(0, R2GTT(GSteps({Fwd(1)}), PAny, EStrictParallel)),
       "R2GTT (GSteps [Fwd 1]) PAny EStrictParallel"},
      {"R2Inv at 0", at(0, R2Inv(R2Eq)), "R2Inv R2Eq"},
      {"R2Inv at 10", at(10, R2Inv(R2Eq)), "R2Inv R2Eq"},
      {"R2Inv at 11", at(11, R2Inv(R2Eq)), "(R2Inv R2Eq)"},
      {"R2Inv at 12", at(12, R2Inv(R2Eq)), "(R2Inv R2Eq)"},
      {"R2Reflc of R2RootStep", at(0, R2Reflc(R2RootStep({Fwd(3), Fwd(-4), Bwd(5)}))),
       "R2Reflc (R2RootStep [Fwd 3,Fwd (-4),Bwd 5])"},
      {"R2Diag R2Prod", at(0, R2Prod(R1NF({}), R1Terms)), "R2Prod (R1NF []) R1Terms"},
      {"R2NonRootStepsEq", at(0, R2NonRootStepsEq({Bwd(2)})), "R2NonRootStepsEq [Bwd 2]"},
      {"R2Meet R2Join", at(0, R2Comp(R2Meet({}), R2Join({}))), "R2Comp (R2Meet []) (R2Join [])"},
      {"R1Proj negative", at(0, R1Proj(-2, R2Eq)), "R1Proj (-2) R2Eq"},
      {"R1Diff R1Fin", at(0, R1Diff(R1Terms, R1Fin(R2Eq))), "R1Diff R1Terms (R1Fin R2Eq)"},
      {"FNot FNot at 11", at(11, FNot(FNot(FTrue))), "(FNot (FNot FTrue))"},
      {"FOr list", at(0, FOr({FNot(FTrue), FFalse})), "FOr [FNot FTrue,FFalse]"},
      {"FAnd empty", at(0, FAnd({})), "FAnd []"},
      {"FAnd nested list", at(0, FAnd({FOr({}), FExists(FRR1(R1Terms, 0))})),
       "FAnd [FOr [],FExists (FRR1 R1Terms 0)]"},
      {"FRR2 negative", at(0, FRR2(R2Eq, -1, 2)), "FRR2 R2Eq (-1) 2"},
      {"FExtendSig negative", at(0, FExtendSig(FFalse, -2)), "FExtendSig FFalse (-2)"},
      {"FRestrict", at(0, FRestrict(FNot(FTrue), {-1, 0, 2})), "FRestrict (FNot FTrue) [-1,0,2]"},
      {"IRepl", at(0, IRepl(EDistribOrAnd, {}, -1)), "IRepl EDistribOrAnd [] (-1)"},
      {"IAnd", at(0, IAnd({1, -2})), "IAnd [1,-2]"},
      {"IRename", at(11, IRename(-3, {4, -5})), "(IRename (-3) [4,-5])"},
      {"IRR2", at(0, IRR2(R2Step({}), 0, 1)), "IRR2 (R2Step []) 0 1"},
      {"INot min int", at(0, INot(std::numeric_limits<Int>::min())), "INot (-9223372036854775808)"},
      {"Fwd max int", at(0, Fwd(std::numeric_limits<Int>::max())), "Fwd 9223372036854775807"},
      {"inference list", list<Inference>({INot(0), IOr({1})}), "[INot 0,IOr [1]]"},
      {"empty Info list", list<Info>({}), "[]"},
      {"Info list", list<Info>({Size(1, 2, 3), Size(4, 5, 6)}), "[Size 1 2 3,Size 4 5 6]"},
      {"Info list negative", list<Info>({Size(-1, 2, 3)}), "[Size (-1) 2 3]"},
      {"empty Certificate list", list<Certificate>({}), "[]"},
      {"empty Formula list", list<Formula>({}), "[]"},
      {"Trs list", list<Trs>({Fwd(-1), Bwd(2)}), "[Fwd (-1),Bwd 2]"},
      {"enum list", list<Pos_step>({PRoot, PAny}), "[PRoot,PAny]"},
      {"Certificate at 0", at(0, singleStep()), "Certificate [(0,INot 1,FTrue,[])] Empty 0"},
      {"Certificate at 11", at(11, singleStep()), "(Certificate [(0,INot 1,FTrue,[])] Empty 0)"},
      {"Certificate negative",
       at(0, Certificate({Step{-1, INot(0), FFalse, {Size(1, 2, 3)}}}, Nonempty, -1)),
       "Certificate [(-1,INot 0,FFalse,[Size 1 2 3])] Nonempty (-1)"},
      {"Certificate without steps", at(0, Certificate({}, Empty, 3)), "Certificate [] Empty 3"},
      {"Certificate two steps",
       at(0, Certificate({Step{0, IRR1(R1Terms, 0), FRR1(R1Terms, 0), {}},
                          Step{1, INot(0), FNot(FRR1(R1Terms, 0)), {Size(1, 1, 1)}}},
                         Nonempty, 1)),
       "Certificate [(0,IRR1 R1Terms 0,FRR1 R1Terms 0,[]),(1,INot 0,FNot (FRR1 R1Terms "
       "0),[Size 1 1 1])] Nonempty 1"},
  };
  return all;
}

TEST(ModelRender, Table) {
  for (const Case& c : cases())
    EXPECT_EQ(c.text(), c.expected) << c.name;
}

// Both functions write at the end of the given string and leave what is there alone. That lets
// nested values be rendered into a single buffer without joining temporary strings.
TEST(ModelRender, AppendsToExistingText) {
  std::string out = "x=";
  renderPrec(11, R2Inv(R2Eq), out);
  // No separator is written between the two results, so a caller that wants one must add it.
  renderList(List<Trs>{Fwd(1)}, out);
  EXPECT_EQ(out, "x=(R2Inv R2Eq)[Fwd 1]");
}

// render leaves the outermost value unwrapped, yet its arguments keep their own parentheses:
// Bwd(-3) gives Bwd (-3), not (Bwd (-3)).
TEST(ModelRender, PlainRenderIsPrecedenceZero) {
  EXPECT_EQ(render(FNot(FTrue)), "FNot FTrue");
  EXPECT_EQ(render(Bwd(-3)), "Bwd (-3)");
  EXPECT_EQ(render(Size(0, 0, -7)), "Size 0 0 (-7)");
  EXPECT_EQ(render(PNonRoot), "PNonRoot");
  EXPECT_EQ(render(Empty), "Empty");
}

// Sharing is not visible in the text. fIff uses a twice, so FRR1 R1Terms 0 appears twice, once
// wrapped under FNot and once bare as a list element. Nested equivalences therefore double the
// text at each level, even though their nodes are shared.
TEST(ModelRender, SharedValueIsWrittenAtEachOccurrence) {
  Formula a = FRR1(R1Terms, 0);
  EXPECT_EQ(render(fIff(a, FTrue)),
            "FAnd [FOr [FNot (FRR1 R1Terms 0),FTrue],FOr [FNot FTrue,FRR1 R1Terms 0]]");
  // The product behind each negation is also written out in full both times, although both halves
  // refer to the same r2All value. No short name stands in for it.
  EXPECT_EQ(render(r2Iff(R2Eq, R2Step({}))),
            "R2Inter (R2Union (R2Diff (R2Prod R1Terms R1Terms) R2Eq) (R2Step [])) "
            "(R2Union (R2Diff (R2Prod R1Terms R1Terms) (R2Step [])) R2Eq)");
}

} // namespace
} // namespace quorlin::model
