// Orders of automaton state keys, symbol kinds and composite keys.
#include "checker/values/basic_named.hpp"
#include "checker/values/lex_set_named.hpp"
#include "test_util.hpp"

namespace quorlin::zep {
namespace {

using namespace testing;

using ON = std::optional<Nat>;
using OS = std::optional<Symbol>;
// Checks compare on keys composed of optionals, sums, pairs, lists and sets. Absent comes before
// present, Inl before Inr, and pairs and lists are read from left to right; many cases give a
// later part the opposite tendency to show that it is not reached. One test covers unwrapped sets,
// which follow the container order, and the last covers equality of nested pairs. The constant
// none stands for an absent number inside the state literals.
const ON none;

TEST(StateKeys, StateAndElementKinds) {
  expect_order(QUORLIN_FN(compare), ON(), ON(Nat(0)), Lt, "absent before present 0");
  using NS = Sum<Nat, Nat>;
  expect_order(QUORLIN_FN(compare), NS(Inl(Nat(5))), NS(Inr(Nat(0))), Lt, "Inl 5 before Inr 0");
  using PB = Sum<std::pair<ON, ON>, bool>;
  expect_order(QUORLIN_FN(compare), PB(Inl(std::pair<ON, ON>())), PB(Inr(false)), Lt,
               "Inl (absent, absent) before Inr false");
  expect_order(QUORLIN_FN(compare), PB(Inr(false)), PB(Inr(true)), Lt, "false before true");
  using PC = Sum<std::pair<ON, ON>, Cl_states>;
  using PCC = Sum<PC, Cl_states>;
  // Fin_clstate is the greatest value of its type, but it sits inside the outer Inl, and the outer
  // side is looked at first.
  expect_order(QUORLIN_FN(compare), PCC(Inl(PC(Inr(Fin_clstate)))), PCC(Inr(Cl_state)), Lt,
               "nested sum: Inl first");
  expect_order(QUORLIN_FN(compare), PC(Inr(Tr_state)), PC(Inr(Fin_state)), Lt, "Cl_states");
  // The very first slot, absent against 0, decides. The other slots on the left are greater and
  // must not matter.
  expect_order(QUORLIN_FN(compare), Q_state{{none, Nat(7)}, {Nat(0), Nat(0)}},
               Q_state{{Nat(0), none}, {none, none}}, Lt, "pairs of pairs: first components");
  using OQ = std::optional<Q_state>;
  expect_order(QUORLIN_FN(compare), OQ(), OQ(Q_state{}), Lt, "optional pair of pairs");
  using PQ = std::pair<Q_state, Q_state>;
  // The first states are equal, so the comparison moves to the second ones, where 1 is below 2.
  expect_order(QUORLIN_FN(compare), PQ{Q_state{}, Q_state{{Nat(1), none}, {}}},
               PQ{Q_state{}, Q_state{{Nat(2), none}, {}}}, Lt, "pair of comp_q values");
  using PBT = std::pair<Bot_term<>, Bot_term<>>;
  Bot_term<> f = BFun(sym("f"), {});
  expect_order(QUORLIN_FN(compare), PBT{Bot(), f}, PBT{f, Bot()}, Lt, "pairs of bot terms");
  using LN = std::pair<std::vector<OS>, Nat>;
  // An absent entry precedes a present one, so the lists decide before 9 and 0 are compared.
  expect_order(QUORLIN_FN(compare), LN{{OS()}, 9}, LN{{OS(sym("a"))}, 0}, Lt, "list first");
}

TEST(StateKeys, SymbolKinds) {
  using L = std::vector<OS>;
  Symbol s = sym("s");
  // An empty list and a list with one absent entry are different keys. Together the three checks
  // give the chain [], [absent], [s], [s, absent].
  expect_order(QUORLIN_FN(compare), L{}, L{OS()}, Lt, "[] before [absent]");
  expect_order(QUORLIN_FN(compare), L{OS()}, L{OS(s)}, Lt, "[absent] before [present s]");
  expect_order(QUORLIN_FN(compare), L{OS(s)}, L{OS(s), OS()}, Lt, "prefix");
  using P = std::pair<OS, OS>;
  // Absent against a decides in the first component, although the second components point the
  // other way.
  expect_order(QUORLIN_FN(compare), P{OS(), OS(sym("z"))}, P{OS(sym("a")), OS()}, Lt, "pair");
  using OL = std::optional<L>;
  // A missing list is not the same as an empty one and ranks below it.
  expect_order(QUORLIN_FN(compare), OL(), OL(L{}), Lt, "optional list");
}

TEST(StateKeys, PlainSetsUseTheContainerOrder) {
  using BS = Sum<Bot_term<>, Bot_term<>>;
  // The sets are left unwrapped, so the container order applies here and not the lexicographic
  // one.
  auto s = [](std::vector<BS> xs) { return fset_of_list(std::move(xs)); };
  BS l = Inl(Bot()), r = Inr(Bot());
  // The lexicographic order would give the opposite result, since Inl is the smaller first
  // element.
  expect_order(QUORLIN_FN(compare), s({r}), s({l, r}), Lt, "{Inr} before {Inl, Inr}");
  expect_order(QUORLIN_FN(compare), s({}), s({l}), Lt, "empty first");
  using Rule = Trs_rule;
  Rule a{Var(sym("x")), Fun(sym("a"), {})};
  Rule b{Var(sym("x")), Fun(sym("b"), {})};
  // The two rules share their left side and differ in the right, where a is below b. The set that
  // also holds the smaller rule comes later.
  expect_order(QUORLIN_FN(compare), fset_of_list(std::vector<Rule>{b}),
               fset_of_list(std::vector<Rule>{a, b}), Lt, "rewrite systems");
  // With the element's strict order given explicitly.
  EXPECT_EQ(ccompare_set_by([](const BS& x, const BS& y) { return less(x, y); }, s({r}), s({l, r})),
            Lt);
}

TEST(StateKeys, TriplesOfNaturalsAreComparedForEqualityInReadingOrder) {
  using T = std::pair<std::pair<Nat, Nat>, Nat>;
  // The outer parentheses are needed because the commas in the braces would otherwise be taken as
  // separators of macro arguments.
  EXPECT_TRUE((T{{1, 2}, 3} == T{{1, 2}, 3}));
  EXPECT_FALSE((T{{1, 2}, 3} == T{{2, 1}, 3}));
}

} // namespace
} // namespace quorlin::zep
