/*
 * Runs a table of small rewrite systems through the shape predicates and both forms of
 * neededExtension, for each property in allProperties. A second test pins the order and printed
 * names of those properties.
 */
#include "src/util/open_terms.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace R = quorlin::readers;
using quorlin::terms::Rule;
using quorlin::terms::Term;
using R::Property;

namespace {

Term v(const char* n) { return Term::Var(n); }
Term c(const char* n) { return Term::Fun(n); }
Term fn(const char* n, std::vector<Term> args) { return Term::Fun(n, std::move(args)); }

struct Case {
  const char* name;
  std::vector<Rule> rules;
  // True when no function symbol takes more than one argument; constants are allowed, so h(a, b)
  // -> c fails although it is ground.
  bool monadic;
  // True when no rule has a variable on both its sides. Repeats within one side do not matter:
  // f(x, x) -> a passes, f(x) -> x does not.
  bool varSep;
  std::int64_t forCR; // every property but UNC
  // Differs from forCR in the two rows with a linear f(x, y) or g(x, y) on the left, where UNC
  // needs 2 and the others 1.
  std::int64_t forUNC;
};

TEST(OpenTerms, ShapesAndCounts) {
  const Case cases[] = {
      {"empty", {}, true, true, 0, 0},
      {"ground a -> b", {{c("a"), c("b")}}, true, true, 0, 0},
      {"f(x) -> a", {{fn("f", {v("x")}), c("a")}}, true, true, 0, 0},
      {"f(x, y) -> a", {{fn("f", {v("x"), v("y")}), c("a")}}, false, true, 1, 2},
      {"f(x, x) -> a", {{fn("f", {v("x"), v("x")}), c("a")}}, false, true, 2, 2},
      {"f(x) -> x", {{fn("f", {v("x")}), v("x")}}, true, false, 2, 2},
      {"f(x) -> a and g(x, y) -> b",
       {{fn("f", {v("x")}), c("a")}, {fn("g", {v("x"), v("y")}), c("b")}},
       false,
       true,
       1,
       2},
      {"ground but not monadic h(a, b) -> c",
       {{fn("h", {c("a"), c("b")}), c("c")}},
       false,
       true,
       0,
       0},
      {"f(g(a)) -> b", {{fn("f", {fn("g", {c("a")})}), c("b")}}, true, true, 0, 0},
      {"f(x) -> g(y)", {{fn("f", {v("x")}), fn("g", {v("y")})}}, true, true, 2, 2},
      {"f(x, x) -> y", {{fn("f", {v("x"), v("x")}), v("y")}}, false, true, 2, 2},
      {"one rule sharing a variable",
       {{c("a"), c("b")}, {fn("f", {v("x")}), fn("g", {v("x")})}},
       true,
       false,
       2,
       2},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(R::isMonadic(k.rules), k.monadic) << k.name;
    EXPECT_EQ(R::isVarSep(k.rules), k.varSep) << k.name;
    R::ExtensionFunction ext = R::neededExtension(k.rules);
    for (Property p : R::allProperties) {
      std::int64_t expected = p == Property::UNC ? k.forUNC : k.forCR;
      EXPECT_EQ(R::neededExtension(k.rules, p), expected) << k.name << " " << p;
      // The one-argument form returns a function that must agree with the direct call above.
      EXPECT_EQ(ext(p), expected) << k.name << " " << p;
    }
  }
}

TEST(OpenTerms, PropertyNamesAndOrder) {
  std::ostringstream out;
  for (Property p : R::allProperties)
    out << p << ' ';
  // The loop writes a space after each name, hence the trailing one.
  EXPECT_EQ(out.str(), "COM CR WCR SCR UNC UNR NFP ");
  EXPECT_LT(Property::COM, Property::CR);
  for (Property p : R::allProperties)
    if (p != Property::NFP) {
      EXPECT_LT(p, Property::NFP);
    }
}

} // namespace
