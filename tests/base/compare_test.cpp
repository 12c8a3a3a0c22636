/*
 * Pins down the results of the three-way `compare`, from scalars up to nested containers. Later
 * tests build on earlier ones: lists, pairs, tuples and optionals are ordered through their
 * elements, and the last test nests them. Swapped arguments are checked against `invert`, so the
 * order must be antisymmetric as well as correct one way.
 */
#include "base/compare.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace quorlin {
namespace {

enum class Colour { Red, Green, Blue };

// The numeric order of the enumerators is itself checked: equal is lowest, then less, then
// greater.
TEST(Compare, OrderaDeclarationOrderAndInvert) {
  EXPECT_LT(static_cast<int>(Ordera::Eqa), static_cast<int>(Ordera::Lt));
  EXPECT_LT(static_cast<int>(Ordera::Lt), static_cast<int>(Ordera::Gt));
  EXPECT_EQ(invert(Lt), Gt);
  EXPECT_EQ(invert(Gt), Lt);
  EXPECT_EQ(invert(Eqa), Eqa);
}

TEST(Compare, NumbersTruthValuesEnumsUnit) {
  EXPECT_EQ(compare(1, 2), Lt);
  EXPECT_EQ(compare(2u, 2u), Eqa);
  EXPECT_EQ(compare(true, false), Gt);
  EXPECT_EQ(compare(false, true), Lt);
  EXPECT_EQ(compare(Colour::Red, Colour::Blue), Lt);
  EXPECT_EQ(compare(Colour::Blue, Colour::Green), Gt);
  EXPECT_EQ(compare(Unit{}, Unit{}), Eqa);
  // Characters compare by code point, 66 against 97; ignoring case would give the opposite result.
  EXPECT_EQ(compare(U'B', U'a'), Lt);
}

struct ListCase {
  const char* name;
  std::vector<int> xs, ys;
  Ordera expected;
};

TEST(Compare, ListsLexicographic) {
  const ListCase cases[] = {
      {"both empty", {}, {}, Eqa},
      {"empty first", {}, {0}, Lt},
      {"non-empty after empty", {0}, {}, Gt},
      {"proper prefix first", {1, 2}, {1, 2, 3}, Lt},
      {"first difference decides", {2}, {1, 5}, Gt},
      {"first difference decides over length", {1, 3}, {1, 2, 9}, Gt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare(c.xs, c.ys), c.expected) << c.name;
    // The swapped call covers the mirror of each row, so a row is listed in one direction only.
    EXPECT_EQ(compare(c.ys, c.xs), invert(c.expected)) << c.name;
  }
}

TEST(Compare, PairsTuplesOptionals) {
  using P = std::pair<int, int>;
  EXPECT_EQ(compare(P{1, 5}, P{1, 3}), Gt);
  EXPECT_EQ(compare(P{0, 9}, P{1, 0}), Lt);
  EXPECT_EQ(compare(P{4, 4}, P{4, 4}), Eqa);
  using T = std::tuple<int, bool, int>;
  EXPECT_EQ(compare(T{1, true, 0}, T{1, true, 1}), Lt);
  // The second component decides, since true is above false; the 0 against 9 after it is not
  // consulted.
  EXPECT_EQ(compare(T{1, true, 0}, T{1, false, 9}), Gt);
  std::optional<int> none, zero = 0, seven = 7;
  EXPECT_EQ(compare(none, zero), Lt);
  EXPECT_EQ(compare(zero, none), Gt);
  EXPECT_EQ(compare(none, none), Eqa);
  EXPECT_EQ(compare(seven, zero), Gt);
}

TEST(Compare, ComposedTypesNeedNoHandWrittenComparator) {
  using K = std::vector<std::pair<std::optional<int>, Colour>>;
  K a{{std::nullopt, Colour::Blue}};
  K b{{0, Colour::Red}};
  // The empty optional is below 0 and settles the order before the colours, which alone would give
  // `Gt`.
  EXPECT_EQ(compare(a, b), Lt);
  EXPECT_TRUE(Comparable<K>);
  EXPECT_TRUE(LessBy<K>{}(a, b));
  EXPECT_FALSE(LessBy<K>{}(b, a));
}

} // namespace
} // namespace quorlin
