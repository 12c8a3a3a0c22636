// Cl_states and Ftrs: equality, order and enumeration.
#include "checker/values/basic_named.hpp"
#include "checker/values/small_named.hpp"
#include "test_util.hpp"

namespace quorlin::zep {
namespace {

using namespace testing;

// Checks the small enumerations and the Ftrs references: their order, their equality and, for
// Cl_states, the interval test and the enumeration helpers. The declaration order of the values is
// the reference throughout, so tests use a value's index as its rank. Direct functions and generic
// ones such as compare are run on the same inputs and must agree.
TEST(ClStates, ComparatorTable) {
  // The array lists the values in ascending order, so comparing the indices i and j predicts the
  // result for each of the 16 pairs.
  const Cl_states all[] = {Cl_state, Tr_state, Fin_state, Fin_clstate};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      Ordera expected = i < j ? Lt : i == j ? Eqa : Gt;
      EXPECT_EQ(compare_cl_states(all[i], all[j]), expected) << i << " " << j;
      EXPECT_EQ(compare(all[i], all[j]), expected);
      EXPECT_EQ(less_cl_states(all[i], all[j]), i < j);
      EXPECT_EQ(less_eq_cl_states(all[i], all[j]), i <= j);
      EXPECT_EQ(equal_cl_states(all[i], all[j]), i == j);
      EXPECT_EQ(not_equal_cl_states(all[i], all[j]), i != j);
    }
  EXPECT_EQ(compare_cl_states(Fin_clstate, Cl_state), Gt);
  EXPECT_TRUE(ccompare_cl_states());
  EXPECT_TRUE(ord_cl_states().less(Cl_state, Tr_state));
  EXPECT_TRUE(ord_cl_states().less_eq(Fin_clstate, Fin_clstate));
  EXPECT_FALSE(ord_cl_states().less(Fin_clstate, Fin_clstate));
  EXPECT_TRUE(equal_record_cl_states().not_equal(Cl_state, Tr_state));
}

// An absent lo or hi means that the interval is open-ended on that side.
struct IntervalCase {
  const char* name;
  std::optional<Cl_states> lo, hi;
  bool expected;
};

TEST(ClStates, IntervalTest) {
  // The answer is true when some value lies strictly between the bounds. Cl_state and Fin_state
  // have Tr_state between them, while Tr_state and Fin_state are neighbours with nothing between.
  // Reversed or equal bounds enclose nothing.
  const IntervalCase cases[] = {
      {"no bounds", std::nullopt, std::nullopt, true},
      {"below Cl_state", std::nullopt, Cl_state, false},
      {"below Tr_state", std::nullopt, Tr_state, true},
      {"above Fin_clstate", Fin_clstate, std::nullopt, false},
      {"above Fin_state", Fin_state, std::nullopt, true},
      {"neighbours", Tr_state, Fin_state, false},
      {"Cl_state .. Fin_state", Cl_state, Fin_state, true},
      {"Cl_state .. Fin_clstate", Cl_state, Fin_clstate, true},
      {"Tr_state .. Fin_clstate", Tr_state, Fin_clstate, true},
      {"reversed", Fin_state, Tr_state, false},
      {"equal", Tr_state, Tr_state, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cproper_interval_cl_states(c.lo, c.hi), c.expected) << c.name;
    EXPECT_EQ(cproper_interval<Cl_states>(c.lo, c.hi), c.expected) << c.name;
  }
}

TEST(ClStates, EnumerationStopsAtTheDecidingValue) {
  std::vector<Cl_states> seen;
  // The callback records a value before it answers, so seen shows exactly how far the enumeration
  // went. Tr_state yields false, and the two values after it must not be visited.
  bool all = enum_all_cl_states([&](Cl_states s) {
    seen.push_back(s);
    return s != Tr_state;
  });
  EXPECT_FALSE(all);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(seen, (std::vector<Cl_states>{Cl_state, Tr_state}));
  // The record is emptied so that the next check sees just the visits of the second enumeration.
  seen.clear();
  // The search for an example stops at the first hit, which is the very first value.
  EXPECT_TRUE(enum_ex_cl_states([&](Cl_states s) {
    seen.push_back(s);
    return s == Cl_state;
  }));
  EXPECT_EQ(seen, (std::vector<Cl_states>{Cl_state}));
  EXPECT_TRUE(enum_all_cl_states([](Cl_states) { return true; }));
  EXPECT_FALSE(enum_ex_cl_states([](Cl_states) { return false; }));
  EXPECT_EQ(CEnum<Cl_states>::values(),
            (std::vector<Cl_states>{Cl_state, Tr_state, Fin_state, Fin_clstate}));
}

TEST(Ftrs, ComparatorAndEquality) {
  expect_order(QUORLIN_FN(compare_ftrs), Fwd(5), Bwd(0), Lt, "Fwd before Bwd whatever the numbers");
  expect_order(QUORLIN_FN(compare_ftrs), Bwd(1), Fwd(9), Gt, "Bwd after Fwd");
  expect_order(QUORLIN_FN(compare_ftrs), Fwd(2), Fwd(10), Lt, "numbers numerically");
  EXPECT_EQ(compare_ftrs(Bwd(4), Bwd(4)), Eqa);
  // These numbers exceed 64 bits. Cut down to a machine word both would become 0 and compare as
  // equal.
  EXPECT_EQ(compare_ftrs(Fwd(Nat::pow2(80)), Fwd(Nat::pow2(81))), Lt);
  EXPECT_FALSE(equal_ftrs(Fwd(3), Bwd(3)));
  EXPECT_TRUE(not_equal_ftrs(Fwd(3), Bwd(3)));
  EXPECT_TRUE(equal_ftrs(Bwd(0), Bwd(0)));
  EXPECT_FALSE(not_equal_ftrs(Bwd(0), Bwd(0)));
  EXPECT_TRUE(Fwd(7).is_fwd());
  EXPECT_EQ(Bwd(7).number(), Nat(7));
}

TEST(SmallEnums, DeclarationOrder) {
  // The values rank PRoot, PNonRoot, PAny, so PAny is above PNonRoot in the next check.
  EXPECT_EQ(compare(PRoot, PNonRoot), Lt);
  EXPECT_EQ(compare(PAny, PNonRoot), Gt);
  EXPECT_EQ(compare(ESingle, EStrictParallel), Lt);
  EXPECT_EQ(compare(Emptya, Nonempty), Lt);
  EXPECT_EQ(compare(EDistribOrAnd, EDistribAndOr), Gt);
  EXPECT_TRUE(Size(1, 2, 3) == Size(1, 2, 3));
  // Just the last of the three numbers differs, so equality has to read that far.
  EXPECT_FALSE(Size(1, 2, 3) == Size(1, 2, 4));
}

} // namespace
} // namespace quorlin::zep
