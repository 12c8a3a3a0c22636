/*
 * Checks that R::map rebuilds a problem by sending sorts, symbols and variables through three
 * separate functions, passed in that order. One small fixture is mapped first with identities,
 * which must change nothing, then with functions that alter the values and, for symbols, the type.
 */
#include "src/problem/problem.hpp"

#include <gtest/gtest.h>

namespace R = quorlin::readers;
using quorlin::terms::Rule;
using quorlin::terms::Term;

namespace {

R::Problem sample() {
  R::Problem p;
  p.sorts = {"Nat"};
  p.symbols = {"s", "0"};
  p.vars = {"x"};
  p.signature = {{"s", {"Nat"}, "Nat"}, {"0", {}, "Nat"}};
  p.rules = {Rule{Term::Fun("s", {Term::Var("x")}), Term::Fun("0")}};
  return p;
}

TEST(Problem, MapAppliesEachFunctionWhereItsKindStands) {
  R::Problem p = sample();
  auto id = [](const std::string& s) { return s; };
  R::Problem same = R::map(id, id, id, p);
  EXPECT_EQ(same.sorts, p.sorts);
  EXPECT_EQ(same.symbols, p.symbols);
  EXPECT_EQ(same.vars, p.vars);
  EXPECT_EQ(same.signature, p.signature);
  EXPECT_EQ(same.rules, p.rules);

  auto m = R::map([](const std::string& s) { return "S:" + s; },
                  [](const std::string& f) { return f.size(); },
                  [](const std::string& v) { return "V:" + v; }, p);
  EXPECT_EQ(m.sorts, std::vector<std::string>{"S:Nat"});
  // Both "s" and "0" have length 1, so distinct symbols may map to equal values and both entries
  // stay.
  EXPECT_EQ(m.symbols, (std::vector<std::size_t>{1, 1}));
  EXPECT_EQ(m.vars, std::vector<std::string>{"V:x"});
  // Stops the test here on a wrong size, since the lines below index entries 0 and 1.
  ASSERT_EQ(m.signature.size(), 2u);
  EXPECT_EQ(std::get<1>(m.signature[0]), std::vector<std::string>{"S:Nat"});
  EXPECT_TRUE(std::get<1>(m.signature[1]).empty()); // a constant keeps no argument sorts
  EXPECT_EQ(std::get<2>(m.signature[1]), "S:Nat");
  using T2 = quorlin::terms::BasicTerm<std::size_t, std::string>;
  EXPECT_EQ(m.rules[0].lhs, T2::Fun(1, {T2::Var("V:x")}));
  EXPECT_EQ(m.rules[0].rhs, T2::Fun(1));
}

} // namespace
