// The brute-force relations themselves, on cases small enough to check by hand.
#include "tests/checker/relations/brute.hpp"

#include <gtest/gtest.h>

namespace quorlin::zep::test {
namespace {

// Checks three layers of the brute-force support by hand-sized cases: the order in which a
// universe lists its terms, the step relations derived from a root relation, and rule matching.
// The step cases depend on the first layer, since step_rel fills the larger terms from results
// already stored for their arguments. Each test builds its own data and shares no state.
TEST(Brute, UniverseHoldsArgumentsBeforeTerms) {
  Universe u(small_sig(), 3);
  EXPECT_EQ(u.size(), 13u); // a; f(a), g(a, a); and depth 3: 1 + 3 + 9
  std::vector<bool> seen(u.size(), false);
  for (std::size_t i : u.by_depth) {
    for (std::size_t k : u.kids[i])
      EXPECT_TRUE(seen[k]) << show(u.terms[i]);
    // Marked only after the arguments are checked, so a term cannot count as its own argument.
    seen[i] = true;
  }
}

// With a -> b over {a, b, g/2}: the step relations differ exactly as their definitions say.
TEST(Brute, StepsOfOneGroundRule) {
  // Six terms: a, b and the four g terms over them, so every name in the table below resolves.
  Universe u({{"a", 0}, {"b", 0}, {"g", 2}}, 2);
  const Rel root = root_rel(u, trs({trs_rule(tfun("a"), tfun("b"))}));
  auto t = [&](const char* s) {
    for (std::size_t i = 0; i < u.size(); ++i)
      if (show(u.terms[i]) == s) return i;
    ADD_FAILURE() << s;
    return std::size_t{0};
  };
  struct Case {
    Pos_step pos;
    Ext_step ext;
    const char* s;
    const char* t;
    bool want;
  };
  // A constant has no arguments, so below the root a parallel step from a to a holds vacuously,
  // while a to b fails because the heads differ, even though the rule relates them at the root.
  const Case cases[] = {
      {PRoot, ESingle, "a", "b", true},
      {PRoot, ESingle, "a", "a", false},
      {PRoot, EParallel, "a", "a", true},
      {PRoot, ESingle, "g(a,a)", "g(b,a)", false},
      {PNonRoot, ESingle, "g(a,a)", "g(b,a)", true},
      {PNonRoot, ESingle, "g(a,a)", "g(b,b)", false},
      {PNonRoot, EStrictParallel, "g(a,a)", "g(b,b)", true},
      {PNonRoot, EStrictParallel, "g(a,a)", "g(a,a)", false},
      {PNonRoot, EParallel, "g(a,a)", "g(a,a)", true},
      {PNonRoot, EParallel, "a", "a", true},
      {PNonRoot, EParallel, "a", "b", false},
      {PAny, ESingle, "a", "b", true},
      {PAny, ESingle, "g(a,a)", "g(b,b)", false},
      {PAny, EStrictParallel, "g(a,a)", "g(b,b)", true},
      {PAny, EStrictParallel, "a", "a", false},
      {PAny, EParallel, "g(a,b)", "g(b,b)", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(step_rel(u, root, c.pos, c.ext)(t(c.s), t(c.t)), c.want)
        << c.pos << " " << c.ext << " " << c.s << " " << c.t;
}

// Non-linear left sides and right-side variables the left side lacks.
TEST(Brute, MatchingSharesOneSubstitution) {
  const auto rs = trs({trs_rule(tfun("g", {tvar("x"), tvar("x")}), tfun("f", {tvar("y")}))});
  EXPECT_TRUE(
      root_rewrites(rs, tm("g", {tm("a"), tm("a")}), tm("f", {tm("g", {tm("a"), tm("a")})})));
  // The first argument binds x to a, and the second, f(a), then clashes.
  EXPECT_FALSE(root_rewrites(rs, tm("g", {tm("a"), tm("f", {tm("a")})}), tm("f", {tm("a")})));
  const auto shared = trs({trs_rule(tfun("f", {tvar("x")}), tvar("x"))});
  EXPECT_TRUE(root_rewrites(shared, tm("f", {tm("a")}), tm("a")));
  EXPECT_FALSE(root_rewrites(shared, tm("f", {tm("a")}), tm("f", {tm("a")})));
}

} // namespace
} // namespace quorlin::zep::test
