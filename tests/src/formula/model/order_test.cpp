// Structural equality and the total order of model values.
#include "src/formula/model/model.hpp"

#include <compare>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace quorlin::model {
namespace {

using Ord = std::strong_ordering;

// A pair of values with the expected result of compare(a, b); equality is
// checked alongside, and the swapped pair must give the mirrored result.
struct Case {
  // Printed when a check fails, so the message names its row. It is a bare pointer, kept valid by
  // the string literals in the table.
  const char* name;
  // Erasing the operand type lets rows over formulas, relations, lists and certificates share one
  // vector. Nothing is compared until the test calls the function.
  std::function<Ord()> forward;
  std::function<Ord()> backward;
  std::function<bool()> equal;
  Ord expected;
};

// T is deduced from both operands, so a row that pairs values of two different types does not
// compile.
template <class T>
Case cmp(const char* name, T a, T b, Ord expected) {
  // The lambdas capture copies because the row outlives the parameters a and b. The equality
  // lambda yields true only when == holds and != denies it, so an equal pair exercises both
  // operators.
  return {name, [a, b] { return compare(a, b); }, [a, b] { return compare(b, a); },
          [a, b] { return a == b && !(a != b); }, expected};
}

// The two ends of the integer range. Their difference does not fit in the type, so the row
// comparing Fwd(kMax) with Fwd(kMin) would catch a comparison done by subtraction.
const int64_t kMin = std::numeric_limits<Int>::min();
const int64_t kMax = std::numeric_limits<Int>::max();

// Buries r under three constructors so that two results can differ only inside r. With R2Inv(R2Eq)
// and R2Reflc(R2Eq), the FNot, FRR1 and R1Inf layers tie and the constructor of r decides.
Formula deepDiff(RR2_rel r) { return FNot(FRR1(R1Inf(r), 0)); }

// The infos default to an empty list, so only rows that are about them need to spell them out.
Step step(Int i, Inference inf, Formula f, List<Info> infos = {}) {
  return Step{i, std::move(inf), std::move(f), std::move(infos)};
}

// The rows fix one rule: the constructor's position decides first, then the fields from left to
// right. Fwd(5) is below Bwd(-7) because Fwd comes first, whatever the numbers. Lists compare
// element by element, and length counts only when one is a prefix of the other: FOr({FFalse}) is
// above FOr({FTrue, FTrue}) since FFalse is above FTrue, while IAnd({1, 2}) is below IAnd({1, 2,
// 0}). The order is structural, so R2Steps differs from the R2GTT value with the same meaning.
const std::vector<Case>& cases() {
  // Built on the first call, from inside a running test, so the rows do not depend on the order in
  // which namespace-scope objects are initialised.
  static const std::vector<Case> all = {
      // equality of lists and constructors
      cmp("FAnd [] == FAnd []", FAnd({}), FAnd({}), Ord::equal),
      cmp("FAnd [] < FOr []", FAnd({}), FOr({}), Ord::less),
      cmp("R1NF [] < R1NF [Fwd 0]", R1NF({}), R1NF({Fwd(0)}), Ord::less),
      cmp("R2Step prefix", R2Step({Fwd(1)}), R2Step({Fwd(1), Bwd(2)}), Ord::less),
      cmp("IAnd prefix", IAnd({1, 2}), IAnd({1, 2, 3}), Ord::less),
      cmp("IAnd order matters", IAnd({1, 2}), IAnd({2, 1}), Ord::less),
      cmp("IAnd prefix then 0", IAnd({1, 2}), IAnd({1, 2, 0}), Ord::less),
      cmp("FAnd [] < FAnd [FTrue]", FAnd({}), FAnd({FTrue}), Ord::less),
      cmp("FAnd element order", FAnd({FTrue, FFalse}), FAnd({FFalse, FTrue}), Ord::less),
      cmp("FOr element beats length", FOr({FFalse}), FOr({FTrue, FTrue}), Ord::greater),
      cmp("FRestrict list prefix", FRestrict(FTrue, {1}), FRestrict(FTrue, {1, 2}), Ord::less),
      cmp("ARoot element before length", ARoot({Bwd(0)}), ARoot({Fwd(0), Fwd(1)}), Ord::greater),
      // Trs
      cmp("Fwd 3 vs Bwd 3", Fwd(3), Bwd(3), Ord::less),
      cmp("Fwd -1 == Fwd -1", Fwd(-1), Fwd(-1), Ord::equal),
      cmp("Fwd -5 < Fwd 3", Fwd(-5), Fwd(3), Ord::less),
      cmp("Fwd 5 < Bwd -7", Fwd(5), Bwd(-7), Ord::less),
      cmp("Bwd -7 < Bwd 0", Bwd(-7), Bwd(0), Ord::less),
      cmp("Fwd max > Fwd min", Fwd(kMax), Fwd(kMin), Ord::greater),
      // integers and first differing field
      cmp("R1Proj 0 vs 1", R1Proj(0, R2Eq), R1Proj(1, R2Eq), Ord::less),
      cmp("R1Proj int decides", R1Proj(0, R2Join({})), R1Proj(1, R2Eq), Ord::less),
      cmp("Size equal", Size(1, 2, 3), Size(1, 2, 3), Ord::equal),
      cmp("Size last field", Size(1, 2, 3), Size(1, 2, 4), Ord::less),
      cmp("Size negative first", Size(-1, 0, 0), Size(1, 0, 0), Ord::less),
      cmp("Size first decides", Size(1, 9, 9), Size(2, 0, 0), Ord::less),
      cmp("Size -5 < 0", Size(-5, 0, 0), Size(0, 0, 0), Ord::less),
      cmp("INot -1 < INot 0", INot(-1), INot(0), Ord::less),
      cmp("FRR2 first int", FRR2(R2Eq, 0, 9), FRR2(R2Eq, 1, 0), Ord::less),
      cmp("IRename int first", IRename(3, {}), IRename(2, {9}), Ord::greater),
      cmp("FExtendSig formula first", FExtendSig(FTrue, 7), FExtendSig(FFalse, 0), Ord::less),
      cmp("IRepl equivalence first", IRepl(EDistribAndOr, {5}, 0), IRepl(EDistribOrAnd, {}, 0),
          Ord::less),
      cmp("R2GTT gtt first", R2GTT(ARoot({Fwd(0)}), PAny, EStrictParallel),
          R2GTT(ARoot({Fwd(1)}), PRoot, ESingle), Ord::less),
      cmp("R2GTT ext only", R2GTT(ARoot({}), PAny, ESingle), R2GTT(ARoot({}), PAny, EParallel),
          Ord::less),
      // constructor positions
      cmp("R1Terms < R1NF []", R1Terms, R1NF({}), Ord::less),
      cmp("R2Eq < R2Reflc R2Eq", R2Eq, R2Reflc(R2Eq), Ord::less),
      cmp("R2Join > R2GTT", R2Join({}), R2GTT(GSteps({Bwd(9)}), PAny, EParallel), Ord::greater),
      cmp("GSteps > GComp", GSteps({}), GComp(GSteps({Bwd(1)}), ARoot({})), Ord::greater),
      cmp("FRR1 < FTrue", FRR1(R1Terms, 100), FTrue, Ord::less),
      cmp("FTrue < FFalse", FTrue, FFalse, Ord::less),
      cmp("FFalse < FExtendSig", FFalse, FExtendSig(FTrue, 0), Ord::less),
      cmp("PRoot vs PAny", PRoot, PAny, Ord::less),
      cmp("EDistribAndOr vs EDistribOrAnd", EDistribAndOr, EDistribOrAnd, Ord::less),
      cmp("ESingle vs EParallel", ESingle, EParallel, Ord::less),
      cmp("Empty vs Nonempty", Empty, Nonempty, Ord::less),
      // deep differences and differently built equals
      cmp("deep difference", deepDiff(R2Inv(R2Eq)), deepDiff(R2Reflc(R2Eq)), Ord::less),
      cmp("deep equal", deepDiff(R2Inv(R2Eq)), deepDiff(R2Inv(R2Eq)), Ord::equal),
      cmp("FNot FNot f vs f", FNot(FNot(FTrue)), FTrue, Ord::less),
      cmp("R2Steps vs its meaning", R2Steps({Fwd(0)}),
          R2GTT(GTrancl(ARoot({Fwd(0)})), PAny, EStrictParallel), Ord::greater),
      // steps and certificates
      cmp("step inference first", step(0, IRR1(R1Terms, 0), FFalse),
          step(0, IRR2(R2Eq, 0, 0), FTrue), Ord::less),
      cmp("step info prefix", step(0, INot(0), FTrue, {Size(1, 2, 3)}),
          step(0, INot(0), FTrue, {Size(1, 2, 3), Size(0, 0, 0)}), Ord::less),
      cmp("Info list empty first", List<Info>{}, List<Info>{Size(0, 0, 0)}, Ord::less),
      cmp("certificate steps first", Certificate({step(0, INot(0), FTrue)}, Nonempty, 5),
          Certificate({step(1, INot(0), FTrue)}, Empty, 0), Ord::less),
      cmp("certificate no steps first", Certificate({}, Nonempty, 9),
          Certificate({step(0, INot(0), FTrue)}, Empty, 0), Ord::less),
      cmp("certificate claim before index", Certificate({}, Empty, 9), Certificate({}, Nonempty, 0),
          Ord::less),
      cmp("certificate index", Certificate({}, Empty, -1), Certificate({}, Empty, 0), Ord::less),
      cmp("certificate equal", Certificate({step(0, INot(0), FTrue, {Size(1, 2, 3)})}, Empty, 0),
          Certificate({step(0, INot(0), FTrue, {Size(1, 2, 3)})}, Empty, 0), Ord::equal),
      cmp("certificate claims differ", Certificate({step(0, INot(0), FTrue)}, Empty, 0),
          Certificate({step(0, INot(0), FTrue)}, Nonempty, 0), Ord::less),
      // lists of values
      cmp("list of Trs", List<Trs>{Fwd(1)}, List<Trs>{Fwd(1), Bwd(0)}, Ord::less),
      cmp("list of Formula", List<Formula>{FTrue}, List<Formula>{FTrue}, Ord::equal),
      cmp("list of Claim", List<Claim>{Nonempty}, List<Claim>{Empty, Empty}, Ord::greater),
  };
  return all;
}

TEST(ModelOrder, Table) {
  for (const Case& c : cases()) {
    Ord f = c.forward();
    EXPECT_EQ(f, c.expected) << c.name;
    // Comparing 0 with an ordering flips it: less becomes greater and equal stays equal. The
    // swapped call is held against the actual forward result, so a broken symmetry shows up even
    // where the expected value is wrong.
    EXPECT_EQ(c.backward(), 0 <=> f) << c.name << " (swapped)";
    // An ordering equals 0 only when it is equal, so == must agree with compare in both
    // directions.
    EXPECT_EQ(c.equal(), c.expected == 0) << c.name << " (==)";
  }
}

// The two formulas differ only in their last integer, so a is strictly below b and each relational
// operator has one right answer.
TEST(ModelOrder, DerivedTestsFollowCompare) {
  Formula a = FRR1(R1Terms, 0), b = FRR1(R1Terms, 1);
  EXPECT_TRUE(a < b && a <= b && !(a > b) && !(a >= b) && a != b);
  EXPECT_TRUE(b > a && b >= a);
  // Comparing identities shows which argument came back, which an equality check could not tell
  // apart from an equal copy. The swapped calls below show that the order of the values decides,
  // not the argument position.
  EXPECT_EQ(max(a, b).identity(), b.identity());
  EXPECT_EQ(min(a, b).identity(), a.identity());
  EXPECT_EQ(max(b, a).identity(), b.identity());
  EXPECT_EQ(min(b, a).identity(), a.identity());
  EXPECT_EQ(max(PRoot, PAny), PAny);
  // The constructor outranks the number, so Fwd(2) is the smaller one although 2 is greater than
  // 0.
  EXPECT_EQ(min(Fwd(2), Bwd(0)).ctor, Trs::Ctor::Fwd);
}

// Sorting or merging code can tell equal values apart by identity, so the choice on a tie is fixed
// here. It differs from std::max, which returns its first argument on a tie.
TEST(ModelOrder, TiesReturnSecondForMaxAndFirstForMin) {
  Formula a = FNot(FRR2(R2Eq, 0, 1)), b = FNot(FRR2(R2Eq, 0, 1));
  // The checks below mean something only if a and b are equal values in separate nodes, so the
  // test stops here when they share one.
  ASSERT_NE(a.identity(), b.identity());
  EXPECT_FALSE(a < b || a > b);
  EXPECT_TRUE(a <= b && a >= b);
  EXPECT_EQ(max(a, b).identity(), b.identity());
  EXPECT_EQ(min(a, b).identity(), a.identity());
  Certificate c({}, Empty, 0), d({}, Empty, 0);
  EXPECT_EQ(max(c, d).identity(), d.identity());
  EXPECT_EQ(min(c, d).identity(), c.identity());
  // Each list holds one formula, and the identity of that element reveals which list was returned.
  List<Formula> xs{a}, ys{b};
  EXPECT_EQ(max(xs, ys)[0].identity(), b.identity());
  EXPECT_EQ(min(xs, ys)[0].identity(), a.identity());
}

TEST(ModelOrder, ShorthandsBuildTheirDefinitions) {
  RR2_rel a = R2Step({Fwd(0)}), b = R2Inv(R2Eq);
  // Negation is the difference from the product of R1Terms with itself. Implication is the union
  // of the negated first argument with the second, and r2Iff intersects both directions.
  EXPECT_EQ(r2Neg(a), R2Diff(R2Prod(R1Terms, R1Terms), a));
  EXPECT_EQ(r2Implies(a, b), R2Union(R2Diff(R2Prod(R1Terms, R1Terms), a), b));
  EXPECT_EQ(r2Iff(a, b), R2Inter(r2Implies(a, b), r2Implies(b, a)));
  // Swapping the arguments swaps the two halves of the intersection, so the results mean the same
  // but are not structurally equal.
  EXPECT_NE(r2Iff(a, b), r2Iff(b, a));
  // Double negation stays as two nested differences; nothing is simplified back to a.
  EXPECT_EQ(r2Neg(r2Neg(a)), R2Diff(r2All, R2Diff(r2All, a)));
  EXPECT_NE(r2Neg(r2Neg(a)), a);
  EXPECT_EQ(r2Iff(a, b), r2Iff(R2Step({Fwd(0)}), R2Inv(R2Eq)));
  // Each call builds a new top node, even for the same arguments, so equal results need not share
  // an identity.
  EXPECT_NE(r2Iff(a, b).identity(), r2Iff(a, b).identity());

  Formula f = FRR1(R1Terms, 0), g = FTrue;
  EXPECT_EQ(fImplies(f, g), FOr({FNot(f), g}));
  EXPECT_NE(fImplies(f, g), fImplies(g, f));
  EXPECT_EQ(fImplies(f, f), fImplies(f, f));
  EXPECT_EQ(fIff(f, g), FAnd({fImplies(f, g), fImplies(g, f)}));
  // With equal arguments both implications are equal, yet the conjunction keeps both: duplicates
  // are not merged. Naming ff keeps its node alive while the reference below is in use.
  Formula ff = fIff(f, f);
  const auto& both = ff.get<formula::FAnd>().fs;
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], both[1]);
  EXPECT_EQ(fImplies(FTrue, g).get<formula::FOr>().fs.size(), 2u);
}

// Arguments must be reused by handle, not copied. Chains of nested equivalences rely on it: each
// level mentions its argument twice, so copying would double the size at every level.
TEST(ModelOrder, ShorthandsShareTheirArguments) {
  RR2_rel a = R2Step({Fwd(0)}), b = R2Eq;
  RR2_rel iff = r2Iff(a, b);
  // The value has the shape R2Inter(R2Union(R2Diff(r2All, a), b), R2Union(R2Diff(r2All, b), a)).
  // These references point into it, so iff must stay in scope.
  const auto& top = iff.get<rr2::R2Inter>();
  const auto& ab = top.r1.get<rr2::R2Union>();
  const auto& ba = top.r2.get<rr2::R2Union>();
  // The negation refers to the one r2All value instead of building a new product each time.
  EXPECT_EQ(ab.r1.get<rr2::R2Diff>().r1.identity(), r2All.identity());
  EXPECT_EQ(ab.r1.get<rr2::R2Diff>().r2.identity(), a.identity());
  EXPECT_EQ(ab.r2.identity(), b.identity());
  EXPECT_EQ(ba.r1.get<rr2::R2Diff>().r2.identity(), b.identity());
  EXPECT_EQ(ba.r2.identity(), a.identity());

  Formula f = FRR1(R1Terms, 0), g = FTrue;
  Formula fg = fIff(f, g);
  const auto& parts = fg.get<formula::FAnd>().fs;
  // The first half holds f under FNot as its first disjunct, the second half holds it bare as its
  // second. Both must be the caller's own node.
  EXPECT_EQ(parts[0].get<formula::FOr>().fs[0].get<formula::FNot>().f.identity(), f.identity());
  EXPECT_EQ(parts[1].get<formula::FOr>().fs[1].identity(), f.identity());
}

} // namespace
} // namespace quorlin::model
