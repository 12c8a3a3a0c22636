// Equality and order of relation expressions: Gtt_rel, Rr1_rel, Rr2_rel.
#include "checker/values/relations_named.hpp"
#include "test_util.hpp"

namespace quorlin::zep {
namespace {

using namespace testing;

// Checks equality and order of relation expressions, whose types nest inside each other, and of
// the predicates built on them. The order looks at the alternative first and then at the fields in
// turn, so many cases make a later field point the other way to prove that it is not consulted.
// The helpers root and step build the smallest useful operands, and larger expressions are
// composed from these. Equality is checked on its own and again beside the one-set order table.
Gtt_rel root(std::vector<Ftrs> refs) { return ARoot(std::move(refs)); }
// The defaults let a case name just the part it varies: the transducer, the position or the
// extension.
Rr2_rel step(const Gtt_rel& g, Pos_step p = PAny, Ext_step e = ESingle) {
  return R2GTT_Rel(g, p, e);
}

TEST(Relations, EqualityCases) {
  Rr2_rel r = step(root({Fwd(0)}));
  EXPECT_FALSE(equal_rr1_rel(R1Proj(0, r), R1Proj(1, r)));
  EXPECT_TRUE(equal_rr1_rel(R1Terms(), R1Terms()));
  EXPECT_FALSE(
      equal_rr2_rel(step(root({Fwd(0)}), PAny, ESingle), step(root({Fwd(0)}), PAny, EParallel)));
  EXPECT_FALSE(equal_rr2_rel(step(root({Fwd(0)})), step(root({Bwd(0)}))));
  // The list is compared by position and length, so a reordered or repeated entry makes a
  // different relation.
  EXPECT_FALSE(equal_gtt_rel(root({Fwd(0), Bwd(0)}), root({Bwd(0), Fwd(0)})));
  EXPECT_FALSE(equal_gtt_rel(root({Fwd(0)}), root({Fwd(0), Fwd(0)})));
  EXPECT_TRUE(equal_gtt_rel(root({}), root({})));
  // A default-constructed Gtt_rel equals ARoot with an empty list.
  EXPECT_TRUE(equal_gtt_rel(root({}), Gtt_rel()));
  EXPECT_FALSE(equal_rr2_rel(R2Union(r, r2Eq()), R2Union(r2Eq(), r)));
  // The left operand is rebuilt from scratch, so equality must follow the structure and not the
  // identity of r.
  EXPECT_TRUE(equal_rr2_rel(R2Union(r, r2Eq()), R2Union(step(root({Fwd(0)})), r2Eq())));
  EXPECT_TRUE(not_equal_rr1_rel(R1NF({Fwd(1)}), R1NF({Fwd(2)})));
  EXPECT_FALSE(not_equal_rr2_rel(r, r));
}

struct Rr1Case {
  const char* name;
  Rr1_rel a, b;
  Ordera expected;
};

TEST(Relations, Rr1Order) {
  Rr2_rel r = step(root({Fwd(0)}));
  // A composition ranks above a plain step, so r is below big. The R1Inf row relies on this, and
  // the projection row works against it: component 0 with big still precedes component 1 with r.
  Rr2_rel big = R2Comp(r, r);
  // In the union row the left operands decide although the right ones point the other way. In the
  // intersection row the left ones tie, and R1NF after R1Terms gives Gt.
  const Rr1Case cases[] = {
      {"R1Terms equal", R1Terms(), R1Terms(), Eqa},
      {"R1Terms first", R1Terms(), R1NF({}), Lt},
      {"R1Terms before R1Diff", R1Terms(), R1Diff(R1Terms(), R1Terms()), Lt},
      {"empty NF list first", R1NF({}), R1NF({Fwd(0)}), Lt},
      {"Fwd before Bwd before numbers", R1NF({Bwd(0)}), R1NF({Fwd(5)}), Gt},
      {"projection component first", R1Proj(0, big), R1Proj(1, r), Lt},
      {"R1Inf by relation", R1Inf(r), R1Inf(big), Lt},
      {"operands left first", R1Union(R1Terms(), R1NF({})), R1Union(R1NF({}), R1Terms()), Lt},
      {"operands right second", R1Inter(R1Terms(), R1NF({})), R1Inter(R1Terms(), R1Terms()), Gt},
  };
  for (const auto& c : cases) {
    expect_order(QUORLIN_FN(comparator_rr1_rel), c.a, c.b, c.expected, c.name);
    // The same expected column serves equality, so the two notions cannot drift apart on these
    // rows.
    EXPECT_EQ(equal_rr1_rel(c.a, c.b), c.expected == Eqa) << c.name;
  }
}

TEST(Relations, Rr2Order) {
  Rr2_rel a = step(root({Fwd(0)}));
  Rr2_rel b = step(root({Fwd(1)}));
  expect_order(QUORLIN_FN(comparator_rr2_rel), R2Diff(a, b), R2Comp(a, b), Lt, "Diff before Comp");
  // The operands of the left side are the greater ones here, so the alternative has to be compared
  // before them.
  expect_order(QUORLIN_FN(comparator_rr2_rel), R2Inter(b, b), R2Diff(a, a), Lt,
               "Inter before Diff");
  // One value of each of the other seven alternatives must rank below a composition of the same
  // operand.
  for (Rr2_rel other : {a, R2Diag(R1Terms()), R2Prod(R1Terms(), R1Terms()), R2Inv(a), R2Union(a, a),
                        R2Inter(a, a), R2Diff(a, a)})
    expect_order(QUORLIN_FN(comparator_rr2_rel), R2Comp(a, a), other, Gt, "Comp last");
  // The extensions would give the opposite answer, so the position must be compared first.
  expect_order(QUORLIN_FN(comparator_rr2_rel), step(root({}), PRoot, EStrictParallel),
               step(root({}), PAny, ESingle), Lt, "position before extension");
  expect_order(QUORLIN_FN(comparator_rr2_rel), step(root({}), PAny, EParallel),
               step(root({}), PAny, EStrictParallel), Lt, "extension");
  // Position and extension both favour the right side, yet ARoot against GInv has already decided.
  expect_order(QUORLIN_FN(comparator_rr2_rel), step(root({Bwd(9)}), PAny, EStrictParallel),
               step(GInv(root({})), PRoot, ESingle), Lt, "transducer first");
  EXPECT_EQ(comparator_rr2_rel(r2Eq(), R2Diag(R1Terms())), Eqa);
  // This asks for identity, which is stronger than equality: a default Rr2_rel and r2Eq() have to
  // be one shared object.
  EXPECT_TRUE(r2Eq().same_object(Rr2_rel()));
}

TEST(Relations, GttOrder) {
  Gtt_rel g = root({Fwd(0)});
  expect_order(QUORLIN_FN(comparator_gtt_rel), root({Bwd(7), Bwd(8)}), GInv(root({})), Lt,
               "ARoot before GInv");
  expect_order(QUORLIN_FN(comparator_gtt_rel), GInv(g), AUnion(g, g), Lt, "GInv before AUnion");
  expect_order(QUORLIN_FN(comparator_gtt_rel), ATrancl(g), GTrancl(g), Lt, "ATrancl, GTrancl");
  expect_order(QUORLIN_FN(comparator_gtt_rel), AComp(g, g), GComp(g, g), Lt, "AComp, GComp");
  // The left operands are equal, so Fwd(1) against Fwd(2) on the right decides.
  expect_order(QUORLIN_FN(comparator_gtt_rel), AComp(g, root({Fwd(1)})), AComp(g, root({Fwd(2)})),
               Lt, "right operand");
}

TEST(Relations, PredicatesOrderInlFirstThenBySide) {
  Predicate s1 = Predicate::Inl(R1Proj(5, R2Comp(r2Eq(), r2Eq())));
  Predicate s2 = Predicate::Inl(R1NF({}));
  Predicate rel = Predicate::Inr(r2Eq());
  expect_order(QUORLIN_FN(comparator_predicate), s1, rel, Lt, "Inl before Inr");
  // Both are Inl, so their sets are compared, and R1NF ranks before R1Proj.
  expect_order(QUORLIN_FN(comparator_predicate), s2, s1, Lt, "same side by set order");
  EXPECT_EQ(comparator_predicate(rel, Predicate::Inr(R2Diag(R1Terms()))), Eqa);
  EXPECT_TRUE(s1 == s1);
  EXPECT_FALSE(s1 == Predicate::Inr(r2Eq()));
}

TEST(Relations, AccessorsGiveTheFieldsBack) {
  // Position and extension differ from the defaults of step, so an ignored argument would show.
  Rr2_rel r = step(root({Fwd(3)}), PNonRoot, EParallel);
  EXPECT_EQ(r.alt(), Rr2_alt::R2GTT_Rel);
  EXPECT_EQ(r.pos(), PNonRoot);
  EXPECT_EQ(r.ext(), EParallel);
  EXPECT_EQ(r.gtt().refs(), (std::vector<Ftrs>{Fwd(3)}));
  Rr1_rel p = R1Proj(1, r);
  EXPECT_EQ(p.alt(), Rr1_alt::R1Proj);
  EXPECT_EQ(p.component(), Nat(1));
  EXPECT_TRUE(p.rr2() == r);
  // The two sets differ, so returning the left one by mistake would fail.
  Rr2_rel prod = R2Prod(R1Terms(), R1NF({Bwd(0)}));
  EXPECT_TRUE(prod.rr1_right() == R1NF({Bwd(0)}));
  EXPECT_EQ(GComp(root({}), GInv(root({}))).right().alt(), Gtt_alt::GInv);
}

} // namespace
} // namespace quorlin::zep
