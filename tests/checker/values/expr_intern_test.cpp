// Hash-consing of expression nodes: equal values share one node, and values that differ in any
// one field never do.
#include "checker/values/expr_intern.hpp"
#include "checker/values/formulas.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorlin::zep {
namespace {

using detail::Expr_interner;
using detail::ExprPtr;

// A value built twice (separately, over shared operands) and a value that differs from it in
// one field only.
struct Pair {
  std::string name;
  std::function<ExprPtr()> value;
  std::function<ExprPtr()> other;
};

TEST(ExprInterner, EqualValuesShareAndDifferentOnesNever) {
  const Rr2_rel r = r2Eq();
  const Rr2_rel s = R2Inv(r);
  const Rr1_rel t = R1Terms();
  const Gtt_rel g = ARoot({Fwd(0)});
  const Formula a = FRR1(t, 0);
  const Formula b = FRR1(t, 1);
  const Nat huge = Nat::pow2(70);
  const std::vector<Pair> pairs = {
      {"variables", [&] { return FRR2(r, 0, 1).ptr(); }, [&] { return FRR2(r, 1, 0).ptr(); }},
      {"one variable", [&] { return a.ptr(); }, [&] { return b.ptr(); }},
      {"direction of a reference", [] { return R1NF({Fwd(0)}).ptr(); },
       [] { return R1NF({Bwd(0)}).ptr(); }},
      {"length of the references", [] { return R1NF({Fwd(0)}).ptr(); },
       [] {
         return R1NF({Fwd(0), Fwd(1)}).ptr();
       }},
      {"component", [&] { return R1Proj(0, r).ptr(); }, [&] { return R1Proj(1, r).ptr(); }},
      {"numbers beyond 64 bits", [&] { return R1Proj(huge, r).ptr(); },
       [&] { return R1Proj(huge + Nat(1), r).ptr(); }},
      {"position", [&] { return R2GTT_Rel(g, PRoot, ESingle).ptr(); },
       [&] { return R2GTT_Rel(g, PAny, ESingle).ptr(); }},
      {"extension", [&] { return R2GTT_Rel(g, PRoot, ESingle).ptr(); },
       [&] { return R2GTT_Rel(g, PRoot, EParallel).ptr(); }},
      {"order of the operands", [&] { return R2Union(r, s).ptr(); },
       [&] { return R2Union(s, r).ptr(); }},
      {"alternative", [&] { return R2Union(r, s).ptr(); }, [&] { return R2Inter(r, s).ptr(); }},
      {"length of a list",
       [&] {
         return FAnd({a, b}).ptr();
       },
       [&] { return FAnd({a}).ptr(); }},
      {"list alternative",
       [&] {
         return FAnd({a, b}).ptr();
       },
       [&] {
         return FOr({a, b}).ptr();
       }},
      {"family", [] { return ARoot({Fwd(0)}).ptr(); }, [] { return R1NF({Fwd(0)}).ptr(); }},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.name);
    Expr_interner in;
    const ExprPtr first = in.intern(p.value());
    const ExprPtr again = in.intern(p.value());
    const ExprPtr other = in.intern(p.other());
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_FALSE(detail::expr_equal(first.get(), other.get()));
    EXPECT_EQ(in.size(), 2u);
  }
}

// A node is found only through its own children: equal values over distinct (not interned)
// operands stay apart, and interning bottom-up makes them one.
TEST(ExprInterner, ChildrenAreComparedByIdentity) {
  Expr_interner in;
  const ExprPtr x = in.intern(R2Inv(R2Inv(r2Eq())).ptr());
  const ExprPtr y = in.intern(R2Inv(R2Inv(r2Eq())).ptr());
  EXPECT_NE(x, y);
  const Rr2_rel inner = in.intern(R2Inv(r2Eq()));
  EXPECT_EQ(in.intern(R2Inv(inner)).ptr(), in.intern(R2Inv(in.intern(R2Inv(r2Eq())))).ptr());
}

} // namespace
} // namespace quorlin::zep
