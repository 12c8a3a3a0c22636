// Construction and case analysis of model values.
#include "src/formula/model/model.hpp"

#include <functional>

#include <gtest/gtest.h>

namespace quorlin::model {
namespace {

// Builds model values through their constructor functions and checks that the same parts come back
// out, by constructor tag, by numeric position, and by typed access with get or get_if. The values
// nest as they go: a GTT_rel sits inside an RR2_rel, that inside a Formula, and that inside a
// Certificate step. Comparing identity() rather than content shows that wrapping a value keeps its
// node instead of rebuilding it.
TEST(ModelTypes, FieldsReadBackInOrder) {
  Trs t = Bwd(-1);
  EXPECT_EQ(t.ctor, Trs::Ctor::Bwd);
  EXPECT_EQ(t.n, -1);
  EXPECT_EQ(t.position(), 2);

  GTT_rel g = GComp(ARoot({Fwd(0)}), GSteps({}));
  // Fatal check, because the typed access below relies on g holding a GComp.
  ASSERT_EQ(g.ctor(), GTT_rel::Ctor::GComp);
  EXPECT_EQ(g.position(), 7);
  const auto& comp = g.get<gtt::GComp>();
  EXPECT_EQ(comp.g1.ctor(), GTT_rel::Ctor::ARoot);
  EXPECT_EQ(comp.g1.get<gtt::ARoot>().ts.size(), 1u);
  EXPECT_EQ(comp.g2.ctor(), GTT_rel::Ctor::GSteps);
  EXPECT_EQ(g.get_if<gtt::AComp>(), nullptr);

  RR2_rel r = R2GTT(g, PNonRoot, EStrictParallel);
  const auto& gtt = r.get<rr2::R2GTT>();
  EXPECT_EQ(gtt.g.identity(), g.identity());
  EXPECT_EQ(gtt.p, PNonRoot);
  EXPECT_EQ(gtt.e, EStrictParallel);
  EXPECT_EQ(R2Join({}).position(), 26);
  EXPECT_EQ(R2Join({}).ctor(), RR2_rel::Ctor::R2Join);

  RR1_rel s = R1Proj(-3, R2Eq);
  EXPECT_EQ(s.get<rr1::R1Proj>().n, -3);
  EXPECT_EQ(s.get<rr1::R1Proj>().r.identity(), R2Eq.identity());

  // The list keeps its order and its negative entry: {2, -1} is neither sorted nor range-checked.
  Formula f = FRestrict(FRR2(r, 4, 5), {2, -1});
  const auto& fr = f.get<formula::FRestrict>();
  EXPECT_EQ(fr.xs, (List<Int>{2, -1}));
  EXPECT_EQ(fr.f.get<formula::FRR2>().i, 4);
  EXPECT_EQ(fr.f.get<formula::FRR2>().j, 5);

  Inference inf = IRepl(EDistribOrAnd, {1, 2}, 7);
  EXPECT_EQ(inf.ctor(), Inference::Ctor::IRepl);
  EXPECT_EQ(inf.get<inference::IRepl>().e, EDistribOrAnd);
  EXPECT_EQ(inf.get<inference::IRepl>().p, 7);

  Certificate c({Step{0, inf, f, {Size(1, 2, 3)}}}, Nonempty, 0);
  ASSERT_EQ(c.steps().size(), 1u);
  EXPECT_EQ(c.steps()[0].formula.identity(), f.identity());
  EXPECT_EQ(c.steps()[0].infos[0].s3, 3);
  EXPECT_EQ(c.claim(), Nonempty);
  // Index 5 is kept although there are no steps, so construction does not check it against the
  // step list.
  EXPECT_EQ(Certificate({}, Empty, 5).concludingIndex(), 5);
}

TEST(ModelTypes, ConstructorsAreFunctionValues) {
  std::function<Trs(Int)> dir = Fwd;
  EXPECT_EQ(dir(3).ctor, Trs::Ctor::Fwd);
  // Taking the address works only while Bwd is a plain, non-overloaded function.
  dir = &Bwd;
  EXPECT_EQ(dir(3).ctor, Trs::Ctor::Bwd);
  // The pointer type pins the exact signature; a by-reference or extra defaulted parameter would
  // stop this compiling.
  Formula (*quant)(Formula) = FExists;
  EXPECT_EQ(quant(FTrue).ctor(), Formula::Ctor::FExists);
  quant = FForall;
  EXPECT_EQ(quant(FTrue).ctor(), Formula::Ctor::FForall);
  std::function<Certificate(List<Step>, Claim, Int)> cert = makeCertificate;
  EXPECT_EQ(cert({}, Empty, 1).claim(), Empty);
}

TEST(ModelTypes, ConstantsAreSharedNodes) {
  EXPECT_EQ(R2Eq.identity(), R2Inv(R2Eq).get<rr2::R2Inv>().r.identity());
  EXPECT_EQ(FTrue.ctor(), Formula::Ctor::FTrue);
  EXPECT_EQ(FFalse.position(), 9);
  EXPECT_EQ(R1Terms.position(), 1);
  // Both sides of the product must be the R1Terms node itself, not an equal copy.
  const auto& all = r2All.get<rr2::R2Prod>();
  EXPECT_EQ(all.s1.identity(), R1Terms.identity());
  EXPECT_EQ(all.s2.identity(), R1Terms.identity());
}

TEST(ModelTypes, EmptyListsAreAccepted) {
  EXPECT_TRUE(ARoot({}).get<gtt::ARoot>().ts.empty());
  // An empty conjunction stays an FAnd node and is not simplified to FTrue.
  EXPECT_TRUE(FAnd({}).get<formula::FAnd>().fs.empty());
  EXPECT_TRUE(FOr({}).get<formula::FOr>().fs.empty());
  EXPECT_TRUE(IAnd({}).get<inference::IAnd>().ps.empty());
  EXPECT_TRUE(Certificate({}, Empty, 0).steps().empty());
}

} // namespace
} // namespace quorlin::model
