// Values nested 10^6 deep are compared, copied and dropped without deep recursion.
#include "test_util.hpp"

namespace quorlin::zep {
namespace {

using namespace testing;

// With one stack frame per level, a recursive walk this deep would overflow a usual stack.
constexpr int kDepth = 1000000;

Term<> deep_term(const char* leaf) {
  Term<> t = Var(sym(leaf));
  Symbol f = sym("f");
  // Wraps from the inside out, so the leaf ends up below all the f nodes and two terms with
  // different leaves differ only at the very bottom.
  for (int i = 0; i < kDepth; ++i) t = Fun(f, {t});
  return t;
}

TEST(Deep, TermsCompareAndDrop) {
  // a and b come from separate calls, so their equality has to be found by walking down both.
  Term<> a = deep_term("x");
  Term<> b = deep_term("x");
  Term<> c = deep_term("y");
  EXPECT_TRUE(a == b);
  EXPECT_EQ(comparator_terma(a, b), Eqa);
  EXPECT_EQ(comparator_terma(a, c), Lt);
  EXPECT_FALSE(a == c);
  EXPECT_EQ(comparator_terma(a, a), Eqa) << "the same object";
  Term<> copy = a;
  EXPECT_TRUE(copy == a);
}

TEST(Deep, BotTermsCompareAndDrop) {
  Bot_term<> a, b;
  Symbol f = sym("f");
  for (int i = 0; i < kDepth; ++i) {
    // The depth runs through the first argument, and each level has a second child beside it.
    a = BFun(f, {a, Bot()});
    b = BFun(f, {b, Bot()});
  }
  EXPECT_TRUE(a == b);
  EXPECT_EQ(comparator_bot_term(a, b), Eqa);
}

TEST(Deep, FormulasAndRelationsCompareAndDrop) {
  Formula a = FRR1(R1Terms(), 0), b = FRR1(R1Terms(), 0);
  Rr2_rel r = r2Eq(), s = r2Eq();
  Form_list_aci x = TT_aci(), y = TT_aci();
  for (int i = 0; i < kDepth; ++i) {
    // Each round adds two levels, a negation and a one-element conjunction.
    a = FNot(FAnd({a}));
    b = FNot(FAnd({b}));
    r = R2Inv(r);
    s = R2Inv(s);
    x = Exists_aci(And_aci({x}));
    y = Exists_aci(And_aci({y}));
  }
  EXPECT_TRUE(equal_formula(a, b));
  EXPECT_TRUE(equal_rr2_rel(r, s));
  EXPECT_EQ(comparator_rr2_rel(r, s), Eqa);
  EXPECT_EQ(comparator_form_list_aci(x, y), Eqa);
  EXPECT_TRUE(a == a);
  Formula c = FNot(FAnd({b}));
  // c has one more round than b, so the two differ only where the shorter one reaches its leaf.
  EXPECT_FALSE(equal_formula(a, c));
}

TEST(Deep, SharedSubtermsAreNotDroppedEarly) {
  Term<> t = deep_term("x");
  Term<> inner = t.args()[0];
  // Dropping t must stop at the node that inner still holds; the rest of the chain stays alive
  // through it.
  t = Term<>();
  ASSERT_TRUE(inner.is_fun());
  EXPECT_EQ(inner.args()[0].sym(), sym("f"));
}

} // namespace
} // namespace quorlin::zep

namespace quorlin::zep {
namespace {

TEST(Deep, SharedSubexpressionsCompareInTimeLinearInDistinctNodes) {
  // Unfolded, these are trees of 2^80 nodes; as shared values they have 80 distinct nodes each.
  Formula a = FRR1(R1Terms(), 0), b = FRR1(R1Terms(), 0);
  // r and s start from different spellings, equality and the diagonal of all terms, yet must
  // compare equal.
  Rr2_rel r = r2Eq(), s = R2Diag(R1Terms());
  for (int i = 0; i < 80; ++i) {
    a = FAnd({a, a});
    b = FAnd({b, b});
    r = R2Union(r, r);
    s = R2Union(s, s);
  }
  EXPECT_TRUE(equal_formula(a, b));
  EXPECT_EQ(Compare<Formula>{}(a, b), Eqa);
  EXPECT_TRUE(equal_rr2_rel(r, s));
  EXPECT_EQ(comparator_rr2_rel(r, s), Eqa);
  // A difference in the last position of the unfolded tree is still found.
  Formula c = FRR1(R1Terms(), 0), d = FRR1(R1Terms(), 0);
  for (int i = 0; i < 80; ++i) {
    c = FAnd({c, c});
    d = FAnd({c, d});
  }
  Formula e = FRR1(R1Terms(), 0), g = FRR1(R1Terms(), 1);
  // Both chains take the same c on the left at every level, so only their last leaves differ, 0
  // against 1, which gives Lt.
  for (int i = 0; i < 80; ++i) {
    e = FAnd({c, e});
    g = FAnd({c, g});
  }
  EXPECT_FALSE(equal_formula(e, g));
  EXPECT_EQ(Compare<Formula>{}(e, g), Lt);
}

} // namespace
} // namespace quorlin::zep
