// Equality and order of tree-automaton rules.
#include "checker/values/basic_named.hpp"
#include "checker/values/ta_rule_named.hpp"
#include "test_util.hpp"

namespace quorlin::zep {
namespace {

using namespace testing;

using R = Ta_rule<Nat, Symbol>;
// Checks equality and order of tree-automaton rules, which are compared by symbol, then by the
// list of argument states, then by target state. The helper builds rules over natural-number
// states from plain literals. A table fixes the expected results, a second test runs the Boolean
// orders against the comparator on pairs of rules, and others swap in different state and symbol
// types or leave out a needed capability. The last tests use rules in pairs, sets and automata.
R rule(const char* f, std::vector<int> qs, int q) { return TA_rule(sym(f), nats(qs), Nat(q)); }

// The expected value is for a compared with b; the loop derives the Boolean answers from it.
struct RuleCase {
  const char* name;
  R a, b;
  Ordera expected;
};

TEST(TaRule, ComparatorCases) {
  // A later part counts just when the earlier ones tie. In the prefix row [1] precedes [1, 0], so
  // the targets 5 and 0 are not compared. Symbols go by code point, which puts B (0x42) before a
  // (0x61).
  const RuleCase cases[] = {
      {"symbols decide alone", rule("a", {9}, 9), rule("b", {}, 0), Lt},
      {"constant before rule with arguments", rule("f", {}, 9), rule("f", {0}, 0), Lt},
      {"proper prefix first", rule("f", {1}, 5), rule("f", {1, 0}, 0), Lt},
      {"first differing state", rule("f", {0, 5}, 5), rule("f", {1}, 0), Lt},
      {"target decides last", rule("f", {1, 2}, 3), rule("f", {1, 2}, 4), Lt},
      {"equal", rule("f", {1, 2}, 3), rule("f", {1, 2}, 3), Eqa},
      {"name prefix", rule("a", {}, 0), rule("ab", {}, 0), Lt},
      {"code points numeric", rule("B", {}, 0), rule("a", {}, 0), Lt},
  };
  for (const auto& c : cases) {
    expect_order(QUORLIN_FN(comparator_ta_rule), c.a, c.b, c.expected, c.name);
    EXPECT_EQ(compare(c.a, c.b), c.expected) << c.name;
    EXPECT_EQ(lt_ta_rule(c.a, c.b), c.expected == Lt) << c.name;
    EXPECT_EQ(gt_ta_rule(c.a, c.b), c.expected == Gt) << c.name;
    // The greater-than function has to be the less-than function with its arguments exchanged.
    EXPECT_EQ(gt_ta_rule(c.a, c.b), lt_ta_rule(c.b, c.a)) << c.name;
    EXPECT_EQ(c.a == c.b, c.expected == Eqa) << c.name;
  }
}

TEST(TaRule, BooleanOrdersAgreeWithTheComparator) {
  auto eqq = equality_for<Nat>();
  auto oq = ord_for<Nat>();
  auto eqf = equality_for<Symbol>();
  auto of = ord_for<Symbol>();
  // The list is deliberately not in ascending order: f(1, 0) stands before f(1). The double loop
  // pairs each rule with each, itself included, so Lt, Eqa and Gt all occur.
  std::vector<R> rules{rule("a", {9}, 9), rule("b", {}, 0),     rule("f", {}, 9),
                       rule("f", {0}, 0), rule("f", {1, 0}, 0), rule("f", {1}, 5),
                       rule("f", {1}, 6), rule("g", {2, 2}, 2)};
  Ord<R> ord = ord_ta_rule(eqq, oq, eqf, of);
  for (const R& a : rules)
    for (const R& b : rules) {
      Ordera c = comparator_ta_rule(a, b);
      // The explicit-record overloads, the order record and the two-argument overloads are held to
      // the comparator's answer for the same pair.
      EXPECT_EQ(less_ta_rule(eqq, oq, eqf, of, a, b), c == Lt);
      EXPECT_EQ(less_eq_ta_rule(eqq, oq, eqf, of, a, b), c != Gt);
      EXPECT_EQ(ord.less(a, b), c == Lt);
      EXPECT_EQ(ord.less_eq(a, b), c != Gt);
      EXPECT_EQ(less_ta_rule(a, b), c == Lt);
      EXPECT_EQ(less_eq_ta_rule(a, b), c != Gt);
      EXPECT_EQ(c == Eqa, a == b);
    }
}

TEST(TaRule, LessEqUsesTheStrictSymbolOrder) {
  // An order record whose less_eq is nonsense: less_eq_ta_rule must not call it.
  Ord<Symbol> of{[](const Symbol&, const Symbol&) -> bool { throw 1; },
                 [](const Symbol& a, const Symbol& b) { return comparator_symbol(a, b) == Lt; }};
  // The state order gets the same throwing less_eq as the symbol order, so ties must be recognised
  // through the equality records and the strict order.
  Ord<Nat> oq{[](const Nat&, const Nat&) -> bool { throw 1; },
              [](const Nat& a, const Nat& b) { return a < b; }};
  auto eqq = equality_for<Nat>();
  auto eqf = equality_for<Symbol>();
  // The two rules are identical, so neither is strictly less; the true result has to come from
  // finding the parts equal.
  EXPECT_TRUE(less_eq_ta_rule(eqq, oq, eqf, of, rule("f", {1}, 2), rule("f", {1}, 2)));
  EXPECT_FALSE(less_ta_rule(eqq, oq, eqf, of, rule("f", {1}, 2), rule("f", {1}, 2)));
  // f is below g, so the symbols settle it even though the left rule has more arguments and a
  // greater target.
  EXPECT_TRUE(less_eq_ta_rule(eqq, oq, eqf, of, rule("f", {1}, 2), rule("g", {}, 0)));
}

TEST(TaRule, EqualityCases) {
  auto eqq = equality_for<Nat>();
  auto eqf = equality_for<Symbol>();
  // Each case changes a single part, and the label names it.
  EXPECT_FALSE(equal_ta_rule(eqq, eqf, rule("f", {1}, 2), rule("f", {1}, 3))) << "target";
  EXPECT_FALSE(equal_ta_rule(eqq, eqf, rule("f", {1}, 2), rule("g", {1}, 2))) << "symbol";
  EXPECT_FALSE(equal_ta_rule(eqq, eqf, rule("f", {1}, 2), rule("f", {1, 1}, 2))) << "length";
  EXPECT_FALSE(equal_ta_rule(eqq, eqf, rule("f", {1, 2}, 0), rule("f", {2, 1}, 0))) << "order";
  EXPECT_TRUE(equal_ta_rule(eqq, eqf, rule("c", {}, 0), rule("c", {}, 0))) << "constants";
  EXPECT_FALSE(equal_ta_rule(eqq, eqf, rule("a", {}, 0), rule("ab", {}, 0))) << "name prefix";
  EXPECT_TRUE(not_equal_ta_rule(eqq, eqf, rule("f", {1}, 2), rule("f", {1}, 3)));
  EXPECT_FALSE(not_equal_ta_rule(eqq, eqf, rule("f", {1}, 2), rule("f", {1}, 2)));
  // The targets are 2^91 and 2^91 + 1. They differ in the lowest bit of a number wider than a
  // machine word, so truncation or rounding would make the rules equal.
  R big1 = TA_rule(sym("f"), std::vector<Nat>{Nat::pow2(90)}, Nat::pow2(91));
  R big2 = TA_rule(sym("f"), std::vector<Nat>{Nat::pow2(90)}, Nat::pow2(91) + Nat(1));
  EXPECT_FALSE(big1 == big2);
  EXPECT_EQ(compare(big1, big2), Lt);
}

TEST(TaRule, StateAndSymbolKinds) {
  using NatSum = Sum<Nat, Nat>;
  using RS = Ta_rule<NatSum, Symbol>;
  RS a = TA_rule(sym("f"), std::vector<NatSum>{Inl(Nat(5))}, NatSum(Inl(Nat(0))));
  RS b = TA_rule(sym("f"), std::vector<NatSum>{Inr(Nat(0))}, NatSum(Inl(Nat(0))));
  EXPECT_EQ(compare(a, b), Lt) << "Inl state before Inr state";
  EXPECT_FALSE(a == b) << "Inl n never equals Inr n";

  using Opt = std::optional<Nat>;
  using RO = Ta_rule<Opt, std::optional<Symbol>>;
  // An absent symbol is a valid symbol of a rule and ranks below a present one.
  RO none = TA_rule(std::optional<Symbol>(), std::vector<Opt>{}, Opt());
  RO some = TA_rule(std::optional<Symbol>(sym("f")), std::vector<Opt>{}, Opt(Nat(0)));
  EXPECT_EQ(compare(none, some), Lt);
  EXPECT_TRUE(none == none);

  using PS = std::pair<std::optional<Symbol>, std::optional<Symbol>>;
  using RP = Ta_rule<Nat, PS>;
  // The same name sits in opposite halves of the pair. The first halves, absent against f, decide
  // the order.
  RP p1 = TA_rule(PS{std::nullopt, sym("f")}, nats({}), Nat(0));
  RP p2 = TA_rule(PS{sym("f"), std::nullopt}, nats({}), Nat(0));
  EXPECT_FALSE(p1 == p2) << "pair symbols (Nothing, Just f) and (Just f, Nothing)";
  EXPECT_EQ(compare(p1, p2), Lt);

  using RU = Ta_rule<Unit, Symbol>;
  // Unit states carry no information, so the number of arguments is what separates u2 from u1.
  RU u2 = TA_rule(sym("f"), std::vector<Unit>{Unit{}, Unit{}}, Unit{});
  RU u1 = TA_rule(sym("f"), std::vector<Unit>{Unit{}}, Unit{});
  EXPECT_TRUE(u2 == u2);
  EXPECT_FALSE(u2 == u1);

  using LS = std::vector<std::optional<Symbol>>;
  using RL = Ta_rule<std::pair<Opt, Opt>, LS>;
  // A symbol that is an empty list must stay below one that holds a single absent entry.
  RL l1 = TA_rule(LS{}, std::vector<std::pair<Opt, Opt>>{}, std::pair<Opt, Opt>{});
  RL l2 = TA_rule(LS{std::nullopt}, std::vector<std::pair<Opt, Opt>>{}, std::pair<Opt, Opt>{});
  EXPECT_EQ(compare(l1, l2), Lt);
}

TEST(TaRule, OptionalCapabilities) {
  // The initialiser belongs to eq alone, so no_eq is an empty optional and stands for a type
  // without equality. The second line does the same for symbols.
  std::optional<Equality<Nat>> eq = equality_for<Nat>(), no_eq;
  std::optional<Equality<Symbol>> eqf = equality_for<Symbol>(), no_eqf;
  // Rule equality exists only when both states and symbols supply theirs; one missing part makes
  // the result empty.
  EXPECT_FALSE(ceq_ta_rule(no_eq, eqf));
  EXPECT_FALSE(ceq_ta_rule(eq, no_eqf));
  auto ce = ceq_ta_rule(eq, eqf);
  ASSERT_TRUE(ce);
  EXPECT_TRUE((*ce)(rule("f", {1}, 2), rule("f", {1}, 2)));
  EXPECT_FALSE((*ce)(rule("f", {1}, 2), rule("f", {1}, 3)));

  std::optional<Comparator<Nat>> cq = comparator_for<Nat>(), no_cq;
  std::optional<Comparator<Symbol>> cf = comparator_for<Symbol>(), no_cf;
  // The comparator obeys the same rule as the equality above.
  EXPECT_FALSE(ccompare_ta_rule(no_cq, cf));
  EXPECT_FALSE(ccompare_ta_rule(cq, no_cf));
  auto cc = ccompare_ta_rule(cq, cf);
  ASSERT_TRUE(cc);
  EXPECT_EQ((*cc)(rule("a", {9}, 9), rule("b", {}, 0)), Lt);

  auto rec = interval_record_ta_rule(cq, cf);
  EXPECT_TRUE(rec.ccompare);
  // The interval test answers false for each of these bounds, even for a to z, although a rule
  // with symbol b would lie between them. For rules, false therefore does not prove that the gap
  // is empty.
  EXPECT_FALSE(rec.proper_interval(std::nullopt, std::nullopt));
  EXPECT_FALSE(rec.proper_interval(rule("a", {}, 0), std::nullopt));
  EXPECT_FALSE(rec.proper_interval(std::nullopt, rule("a", {}, 0)));
  EXPECT_FALSE(rec.proper_interval(rule("a", {}, 0), rule("z", {}, 0)));
  EXPECT_FALSE(cproper_interval<R>(rule("a", {}, 0), rule("z", {}, 0)));
}

TEST(TaRule, PairsOfRules) {
  using PR = std::pair<R, R>;
  // a and b differ in the first rule, while a and c share it, so the second rule z against b must
  // decide and makes a the greater.
  PR a{rule("a", {}, 0), rule("z", {}, 0)};
  PR b{rule("b", {}, 0), rule("a", {}, 0)};
  PR c{rule("a", {}, 0), rule("b", {}, 0)};
  EXPECT_EQ(comparator_ta_rule_pair(a, b), Lt) << "first rules decide";
  EXPECT_EQ(comparator_ta_rule_pair(a, c), Gt) << "equal first rules: second rules decide";
  EXPECT_EQ(compare(a, c), Gt);
  EXPECT_FALSE(cproper_interval<PR>(a, b));
}

TEST(TaRule, RuleSetsAndAutomata) {
  // The rule for f is given twice and stored once, which leaves two rules.
  auto rules = fset_of_list(std::vector<R>{rule("f", {1}, 2), rule("a", {}, 1), rule("f", {1}, 2)});
  ASSERT_EQ(card(rules), Nat(2));
  // The rule for a comes first because its symbol is the smallest, not because of its place in the
  // input.
  EXPECT_EQ(rules.elements()[0], rule("a", {}, 1));
  auto eps = fset_of_list(std::vector<std::pair<Nat, Nat>>{{1, 2}});
  Ta<Nat, Symbol> ta = TA(rules, eps);
  Reg<Nat, Symbol> reg = make_reg(FSet<Nat>::singleton(Nat(2)), ta);
  EXPECT_TRUE(reg == reg);
  // The automaton is unchanged, so the differing state set alone must break equality.
  EXPECT_FALSE(reg == make_reg(FSet<Nat>(), ta));
  EXPECT_EQ(rule("f", {1}, 2).symbol(), sym("f"));
  EXPECT_EQ(rule("f", {1}, 2).arg_states(), nats({1}));
  EXPECT_EQ(rule("f", {1}, 2).target_state(), Nat(2));
}

} // namespace
} // namespace quorlin::zep
