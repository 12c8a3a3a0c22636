// Three-valued comparison and derived orders.
#include "checker/values/basic_named.hpp"
#include "test_util.hpp"

namespace quorlin::zep {
namespace {

using namespace testing;

using NatSum = Sum<Nat, Nat>;
using OptNat = std::optional<Nat>;

TEST(Basic, ComparatorListEdgeCases) {
  auto c = [](int a, int b) { return compare_integer(a, b); };
  using V = std::vector<int>;
  // The first differing position decides, and only without one does the shorter list come first.
  // So [1, 2] is below [1, 2, 3], but [2] is above [1, 5] although it is shorter.
  EXPECT_EQ(comparator_list(c, V{}, V{}), Eqa);
  EXPECT_EQ(comparator_list(c, V{}, V{0}), Lt);
  EXPECT_EQ(comparator_list(c, V{0}, V{}), Gt);
  EXPECT_EQ(comparator_list(c, V{1, 2}, V{1, 2, 3}), Lt);
  EXPECT_EQ(comparator_list(c, V{2}, V{1, 5}), Gt);
}

TEST(Basic, SymbolsOrderedByCodePoints) {
  expect_order(QUORLIN_FN(comparator_symbol), sym("ab"), sym("abc"), Lt, "prefix first");
  expect_order(QUORLIN_FN(comparator_symbol), sym("abc"), sym("b"), Lt, "first code point decides");
  // The code point of B is 66 and that of a is 97, so the capital comes first.
  expect_order(QUORLIN_FN(comparator_symbol), sym("B"), sym("a"), Lt, "numeric, not locale");
  expect_order(QUORLIN_FN(comparator_symbol), Symbol(), sym("a"), Lt, "empty first");
  EXPECT_EQ(comparator_symbol(sym("f"), sym("f")), Eqa);
}

TEST(Basic, SumOptionBoolUnit) {
  auto cn = [](const Nat& a, const Nat& b) { return compare_nat(a, b); };
  // The side decides before the content: a left 7 is below a right 0. Contents are compared only
  // when both sides agree, as with the right 2 and 1.
  EXPECT_EQ(comparator_sum(cn, cn, NatSum(Inl(Nat(7))), NatSum(Inr(Nat(0)))), Lt);
  EXPECT_EQ(comparator_sum(cn, cn, NatSum(Inr(Nat(0))), NatSum(Inl(Nat(7)))), Gt);
  EXPECT_EQ(comparator_sum(cn, cn, NatSum(Inr(Nat(2))), NatSum(Inr(Nat(1)))), Gt);
  // The empty option is below every present value, even the smallest natural.
  EXPECT_EQ(comparator_option(cn, OptNat(), OptNat(Nat(0))), Lt);
  EXPECT_EQ(comparator_option(cn, OptNat(), OptNat()), Eqa);
  const Nat seven(7);
  // The argument is a const lvalue, so a type deduced without dropping these would not be OptNat.
  static_assert(std::is_same_v<decltype(Just(seven)), OptNat>, "Just drops const and reference");
  EXPECT_EQ(comparator_option(cn, Just(seven), OptNat(Nat(7))), Eqa);
  EXPECT_EQ(comparator_option(cn, OptNat(Nothing), Just(Nat(0))), Lt);
  EXPECT_EQ(comparator_bool(true, false), Gt);
  EXPECT_EQ(comparator_bool(false, true), Lt);
  EXPECT_EQ(compare_unit(Unit{}, Unit{}), Eqa);
  // Here the order is picked from the type alone and must agree with the one built from cn by
  // hand.
  EXPECT_EQ(compare(NatSum(Inl(Nat(7))), NatSum(Inr(Nat(0)))), Lt);
  EXPECT_TRUE(NatSum(Inl(Nat(3))) == NatSum::Inl(Nat(3)));
  EXPECT_FALSE(NatSum(Inl(Nat(3))) == NatSum(Inr(Nat(3))));
}

TEST(Basic, ComparatorProd) {
  using P = std::pair<Nat, Nat>;
  auto cn = [](const Nat& a, const Nat& b) { return compare_nat(a, b); };
  // The second component counts only on a tie in the first: (1, 5) is above (1, 3), yet (0, 9) is
  // below (1, 0).
  EXPECT_EQ(comparator_prod(cn, cn, P{1, 5}, P{1, 3}), Gt);
  EXPECT_EQ(comparator_prod(cn, cn, P{0, 9}, P{1, 0}), Lt);
  EXPECT_EQ(comparator_prod(cn, cn, P{2, 2}, P{2, 2}), Eqa);
}

TEST(Basic, LessAndLessEqFromComparator) {
  EXPECT_TRUE(less_eq(Nat(3), Nat(3)));
  EXPECT_FALSE(less(Nat(3), Nat(3)));
  EXPECT_TRUE(less(Nat(2), Nat(3)));
  EXPECT_FALSE(less(Nat(3), Nat(2)));
  // 2^100 does not fit in 64 bits, so these lines need numbers larger than a machine word. The
  // equality below reaches the same value by another computation, 2^99 * 2.
  EXPECT_TRUE(less_nat(Nat(2), Nat::pow2(100)));
  EXPECT_TRUE(less_eq_nat(Nat(2), Nat(2)));
  EXPECT_TRUE(equal_nat(Nat::pow2(100), Nat::pow2(99) * Nat(2)));
  EXPECT_EQ(compare_nat(Nat::pow2(100), Nat::pow2(101)), Lt);
}

TEST(Basic, ComparatorOfTestsStrictFirstThenEquality) {
  // The counters show which tests run and how often, not just the result.
  int less_calls = 0, eq_calls = 0;
  Ord<int> ord{[](const int& a, const int& b) { return a <= b; },
               [&](const int& a, const int& b) {
                 ++less_calls;
                 return a < b;
               }};
  auto eq = [&](const int& a, const int& b) {
    ++eq_calls;
    return a == b;
  };
  // 1 < 2 already settles the answer, so the equality must not have been asked.
  EXPECT_EQ(comparator_of(eq, ord, 1, 2), Lt);
  EXPECT_EQ(eq_calls, 0);
  EXPECT_EQ(comparator_of(eq, ord, 2, 2), Eqa);
  EXPECT_EQ(comparator_of(eq, ord, 3, 2), Gt);
  // One strict test for each of the three comparisons; the operands are not tried the other way
  // round to tell Gt from Eqa.
  EXPECT_EQ(less_calls, 3);
  // Gt when neither the strict test nor the equality holds, whatever less_eq says.
  Ord<int> never{[](const int&, const int&) { return true; },
                 [](const int&, const int&) { return false; }};
  EXPECT_EQ(comparator_of([](const int&, const int&) { return false; }, never, 1, 2), Gt);
  // Without operands the call gives back a comparator to be applied later.
  Comparator<int> c = comparator_of(Equality<int>(eq), ord);
  EXPECT_EQ(c(5, 6), Lt);
}

TEST(Basic, BooleanOrdersOfListsPairsOptions) {
  Ord<Nat> on = ord_for<Nat>();
  auto eq = equality_for<Nat>();
  EXPECT_TRUE(less_list(eq, on, nats({}), nats({0})));
  EXPECT_FALSE(less_list(eq, on, nats({}), nats({})));
  EXPECT_TRUE(less_eq_list(eq, on, nats({}), nats({})));
  EXPECT_FALSE(less_list(eq, on, nats({1}), nats({})));
  // The lists tie on 1, and eq is what lets the order move on to 2 < 3.
  EXPECT_TRUE(less_list(eq, on, nats({1, 2}), nats({1, 3})));
  EXPECT_TRUE(less_eq_list(eq, on, nats({1, 2}), nats({1, 2})));
  EXPECT_FALSE(less_list(eq, on, nats({2}), nats({1, 9})));

  using P = std::pair<Nat, Nat>;
  // No equality is passed for pairs, so the tie 1 against 1 has to be found from the order itself
  // before 5 and 3 are compared.
  EXPECT_FALSE(less_prod(on, on, P{1, 5}, P{1, 3}));
  EXPECT_TRUE(less_prod(on, on, P{0, 9}, P{1, 0}));
  EXPECT_TRUE(less_eq_prod(on, on, P{1, 3}, P{1, 3}));
  EXPECT_FALSE(less_prod(on, on, P{1, 3}, P{1, 3}));

  // An empty option is below or equal to itself but not strictly below itself, which separates the
  // two forms.
  EXPECT_TRUE(less_eq_option(on, OptNat(), OptNat(Nat(0))));
  EXPECT_TRUE(less_eq_option(on, OptNat(), OptNat()));
  EXPECT_FALSE(less_option(on, OptNat(), OptNat()));
  EXPECT_TRUE(less_option(on, OptNat(), OptNat(Nat(0))));
  EXPECT_FALSE(less_option(on, OptNat(Nat(0)), OptNat()));

  auto cn = comparator_for<Nat>();
  // Sums take comparators instead of Ord values. The side again outweighs the content, so a left 9
  // is below a right 0.
  EXPECT_TRUE(less_sum(cn, cn, NatSum(Inl(Nat(9))), NatSum(Inr(Nat(0)))));
  EXPECT_FALSE(less_eq_sum(cn, cn, NatSum(Inr(Nat(0))), NatSum(Inl(Nat(9)))));
  EXPECT_TRUE(less_eq_sum(cn, cn, NatSum(Inr(Nat(0))), NatSum(Inr(Nat(0)))));
}

TEST(Basic, StructuralEqualityOfComposites) {
  auto eq = equality_for<Nat>();
  EXPECT_TRUE(equality_list(eq, nats({1, 2}), nats({1, 2})));
  EXPECT_FALSE(equality_list(eq, nats({1, 2}), nats({1, 2, 3})));
  EXPECT_FALSE(equality_list(eq, nats({2, 1}), nats({1, 2})));
  using Triple = std::pair<std::pair<Nat, Nat>, Nat>;
  // The outer parentheses keep the commas inside the braces from splitting the macro's argument.
  EXPECT_TRUE((Triple{{1, 2}, 3} == Triple{{1, 2}, 3}));
  EXPECT_FALSE((Triple{{1, 2}, 3} == Triple{{1, 2}, 4}));
}

TEST(Basic, OptionalComparatorsArePresentExactlyWhenThePartsAre) {
  // One missing part, whichever it is, makes the composite's comparator missing too. The caller
  // learns this from the empty optional before any comparison.
  std::optional<Comparator<Nat>> present = comparator_for<Nat>(), absent;
  EXPECT_TRUE(ccompare_list(present));
  EXPECT_FALSE(ccompare_list(absent));
  EXPECT_TRUE(ccompare_option(present));
  EXPECT_FALSE(ccompare_option(absent));
  EXPECT_TRUE((ccompare_prod<Nat, Nat>(present, present)));
  EXPECT_FALSE((ccompare_prod<Nat, Nat>(present, absent)));
  EXPECT_FALSE((ccompare_sum<Nat, Nat>(absent, present)));
  auto cs = ccompare_sum<Nat, Nat>(present, present);
  ASSERT_TRUE(cs);
  EXPECT_EQ((*cs)(NatSum(Inl(Nat(5))), NatSum(Inr(Nat(0)))), Lt);
  auto cl = ccompare_list(present);
  EXPECT_EQ((*cl)(nats({1, 2}), nats({1, 2, 3})), Lt);
}

TEST(Basic, IntervalTestOfNaturals) {
  // Asks whether some value lies strictly between the bounds, where nullopt means no bound on that
  // side. Nothing is below 0, but 0 is below 1, and there is no largest natural.
  EXPECT_TRUE(cproper_interval<Nat>(std::nullopt, std::nullopt));
  EXPECT_FALSE(cproper_interval<Nat>(std::nullopt, Nat(0)));
  EXPECT_TRUE(cproper_interval<Nat>(std::nullopt, Nat(1)));
  EXPECT_TRUE(cproper_interval<Nat>(Nat(5), std::nullopt));
  // Nothing lies between 1 and 2, while 2 lies between 1 and 3. Reversed bounds enclose nothing.
  EXPECT_FALSE(cproper_interval<Nat>(Nat(1), Nat(2)));
  EXPECT_TRUE(cproper_interval<Nat>(Nat(1), Nat(3)));
  EXPECT_FALSE(cproper_interval<Nat>(Nat(3), Nat(1)));
  EXPECT_TRUE(cproper_interval<bool>(std::nullopt, std::nullopt));
  // bool has just false below true, so nothing lies between them and each open side holds at most
  // the other value.
  EXPECT_FALSE(cproper_interval<bool>(false, true));
  EXPECT_FALSE(cproper_interval<bool>(std::nullopt, false));
  EXPECT_TRUE(cproper_interval<bool>(std::nullopt, true));
  EXPECT_TRUE(cproper_interval<bool>(false, std::nullopt));
  EXPECT_FALSE(cproper_interval<bool>(true, std::nullopt));
}

TEST(Basic, IntervalTestOfPairs) {
  using P = std::pair<bool, Nat>;
  // The optional parameters let the cases below pass a plain pair or nullopt.
  auto t = [](std::optional<P> lo, std::optional<P> hi) { return cproper_interval<P>(lo, hi); };
  EXPECT_TRUE(t(std::nullopt, std::nullopt));
  EXPECT_FALSE(t(std::nullopt, P{false, 0}));
  EXPECT_TRUE(t(std::nullopt, P{false, 1})); // (false, 0) lies below
  EXPECT_TRUE(t(std::nullopt, P{true, 0}));  // (false, n) lies below
  // The second component has no upper limit, so (true, 6) lies above even though true is the
  // largest first component.
  EXPECT_TRUE(t(P{true, 5}, std::nullopt));
  EXPECT_TRUE(t(P{false, 0}, P{true, 0})); // (false, 1) lies between
  // With equal first components the question passes to the second: nothing between 3 and 4, but 4
  // between 3 and 5.
  EXPECT_FALSE(t(P{true, 3}, P{true, 4}));
  EXPECT_TRUE(t(P{true, 3}, P{true, 5}));
  EXPECT_FALSE(t(P{true, 3}, P{false, 9}));
}

TEST(Basic, IntervalTestOfSums) {
  using S = Sum<bool, Nat>;
  auto t = [](std::optional<S> lo, std::optional<S> hi) { return cproper_interval<S>(lo, hi); };
  EXPECT_TRUE(t(std::nullopt, std::nullopt));
  EXPECT_FALSE(t(std::nullopt, S(Inl(false))));
  EXPECT_TRUE(t(std::nullopt, S(Inl(true))));
  EXPECT_TRUE(t(std::nullopt, S(Inr(Nat(0)))));
  EXPECT_TRUE(t(S(Inl(true)), std::nullopt));
  EXPECT_FALSE(t(S(Inl(false)), S(Inl(true))));
  // Inl(true) is the largest left value and Inr(0) the smallest right one, so they are neighbours.
  // Moving either bound outwards leaves room: Inl(true) in the next case, Inr(0) in the one after.
  EXPECT_FALSE(t(S(Inl(true)), S(Inr(Nat(0)))));
  EXPECT_TRUE(t(S(Inl(false)), S(Inr(Nat(0)))));
  EXPECT_TRUE(t(S(Inl(true)), S(Inr(Nat(1)))));
  EXPECT_FALSE(t(S(Inr(Nat(0))), S(Inl(true))));
  EXPECT_TRUE(t(S(Inr(Nat(0))), std::nullopt));
  EXPECT_TRUE(t(S(Inr(Nat(0))), S(Inr(Nat(2)))));
}

TEST(Basic, IntervalTestOfOptionals) {
  using O = std::optional<bool>;
  using B = std::optional<O>;
  // The values are optionals themselves, so there are two kinds of empty: nullopt means no bound,
  // while O() is a bound at the smallest value.
  auto t = [](B lo, B hi) { return cproper_interval<O>(lo, hi); };
  EXPECT_TRUE(t(std::nullopt, std::nullopt));
  EXPECT_FALSE(t(std::nullopt, O()));
  EXPECT_TRUE(t(std::nullopt, O(false)));
  EXPECT_TRUE(t(O(), std::nullopt));      // bool with no bounds
  EXPECT_TRUE(t(O(false), std::nullopt)); // true above false
  EXPECT_FALSE(t(O(true), std::nullopt));
  EXPECT_FALSE(t(O(false), O()));
  EXPECT_FALSE(t(O(), O(false))); // nothing below false
  EXPECT_TRUE(t(O(), O(true)));   // false
  EXPECT_FALSE(t(O(false), O(true)));
}

TEST(Basic, EnumerationsOfFiniteComposites) {
  using S = Sum<bool, Unit>;
  auto vs = CEnum<S>::values();
  // Left values come before right ones: false, true, then the unit, 2 + 1 in all. An option adds
  // one value to its content's, and a pair multiplies the counts, 2 * 2.
  ASSERT_EQ(vs.size(), 3u);
  EXPECT_TRUE(vs[0] == S(Inl(false)));
  EXPECT_TRUE(vs[2] == S(Inr(Unit{})));
  EXPECT_EQ(CEnum<std::optional<bool>>::values().size(), 3u);
  EXPECT_EQ((CEnum<std::pair<bool, bool>>::values().size()), 4u);
  EXPECT_TRUE(CEnum<S>::ex([](const S& s) { return s.is_inr(); }));
  EXPECT_FALSE(CEnum<S>::all([](const S& s) { return s.is_inr(); }));
}

TEST(Basic, CompQOrdersFourOptionalNaturalsInReadingOrder) {
  OptNat n;
  // The first components are nothing and 0, which makes a smaller although its other three are
  // larger than b's.
  Q_state a{{n, Nat(7)}, {Nat(0), Nat(0)}};
  Q_state b{{Nat(0), n}, {n, n}};
  expect_order(QUORLIN_FN(comp_q), a, b, Lt, "first components decide");
  // Equal to b in the first three places, so nothing against 1 in the fourth must decide.
  Q_state c{{Nat(0), n}, {n, Nat(1)}};
  expect_order(QUORLIN_FN(comp_q), b, c, Lt, "last component decides");
  EXPECT_EQ(comp_q(a, a), Eqa);
}

} // namespace
} // namespace quorlin::zep
