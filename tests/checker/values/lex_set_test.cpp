// Finite sets as ordered values (lexicographic order of wrapped sets).
#include "checker/values/basic_named.hpp"
#include "checker/values/lex_set_named.hpp"
#include "test_util.hpp"

namespace quorlin::zep {
namespace {

using namespace testing;

using W = FSet_Lex_Wrapper<Nat>;
// Checks the order of wrapped finite sets, which compares their ascending element lists
// lexicographically. The helper w sends plain integers through fset_of_list, so input order and
// repeats are gone before anything is compared. One table drives the different entry points to
// this order, and later tests set it against the container order of unwrapped sets and use wrapped
// sets inside pairs, lists, rules and other sets. The remaining tests expect a fatal end where a
// set has no element list to sort or where the interval test is consulted.
W w(std::vector<int> xs) { return Wrapp(fset_of_list(nats(xs))); }

// The lists a and b may be unsorted and hold repeats, since w turns them into sets first.
struct LexCase {
  const char* name;
  std::vector<int> a, b;
  Ordera expected;
};

TEST(LexSet, ComparatorCases) {
  // The first position that differs decides, and a proper prefix comes first. For {2, 5} and {2,
  // 4, 9} the 2s tie and 5 is above 4, so the result is Gt although the left set is smaller. {1,
  // 2} precedes its own subset {2} because 1 is below 2.
  const LexCase cases[] = {
      {"empty sets", {}, {}, Eqa},
      {"empty first", {}, {0}, Lt},
      {"proper prefix", {1}, {1, 2}, Lt},
      {"first element decides", {1, 3}, {2}, Lt},
      {"not after its subsets", {1, 2}, {2}, Lt},
      {"second position", {2, 5}, {2, 4, 9}, Gt},
      {"same elements, other order", {3, 1, 2, 2}, {2, 3, 1}, Eqa},
  };
  // These records go to the overloads that take the element's equality and order explicitly; the
  // two-argument overloads must give the same answers.
  auto eq = equality_for<Nat>();
  auto ord = ord_for<Nat>();
  for (const auto& c : cases) {
    W a = w(c.a), b = w(c.b);
    expect_order(QUORLIN_FN(compare), a, b, c.expected, c.name);
    // The comparator comes wrapped as an optional capability, and dereferencing it requires that
    // Nat offers one.
    auto cmp = *ccompare_FSet_Lex_Wrapper<Nat>();
    EXPECT_EQ(cmp(a, b), c.expected) << c.name;
    EXPECT_EQ((*ccompare_fset<Nat>())(a, b), c.expected) << c.name;
    EXPECT_EQ(less_FSet_Lex_Wrapper(eq, ord, a, b), c.expected == Lt) << c.name;
    EXPECT_EQ(less_eq_FSet_Lex_Wrapper(eq, ord, a, b), c.expected != Gt) << c.name;
    EXPECT_EQ(less_FSet_Lex_Wrapper(a, b), c.expected == Lt) << c.name;
    EXPECT_EQ(less_eq_FSet_Lex_Wrapper(a, b), c.expected != Gt) << c.name;
    // Equality has to hold exactly when the comparator says Eqa. Otherwise an ordered collection
    // could merge different sets or keep equal ones twice.
    EXPECT_EQ(equal_FSet_Lex_Wrapper(a, b), c.expected == Eqa) << c.name;
    EXPECT_EQ((*ceq_FSet_Lex_Wrapper<Nat>())(a, b), c.expected == Eqa) << c.name;
    EXPECT_EQ(a == b, c.expected == Eqa) << c.name;
  }
}

TEST(LexSet, OrderRecordAndUniverseFlag) {
  auto ord = ord_FSet_Lex_Wrapper<Nat>(equality_for<Nat>(), ord_for<Nat>());
  EXPECT_TRUE(ord.less(w({1, 2}), w({2})));
  EXPECT_FALSE(ord.less(w({2}), w({2})));
  EXPECT_TRUE(ord.less_eq(w({2}), w({2})));
  // 3 against 2 settles it at the first position; having more elements does not move {2, 9} up.
  EXPECT_FALSE(ord.less_eq(w({3}), w({2, 9})));
  // The result follows the flag passed in, in both directions.
  EXPECT_TRUE(finite_UNIV_FSet_Lex_Wrapper(true));
  EXPECT_FALSE(finite_UNIV_FSet_Lex_Wrapper(false));
}

TEST(LexSet, TheTwoSetOrdersDiffer) {
  // {2} before {1, 2} in the container order, {1, 2} before {2} in the lexicographic order.
  EXPECT_EQ(compare(fset_of_list(nats({2})), fset_of_list(nats({1, 2}))), Lt);
  // Once wrapped, the same two sets swap places, because 2 is above 1 at the first position.
  EXPECT_EQ(compare(w({2}), w({1, 2})), Gt);
  EXPECT_EQ(ccompare_set_by(LessBy<Nat>{}, fset_of_list(nats({2})), fset_of_list(nats({1, 2}))),
            Lt);
  // These results fit one reading: the set that holds the smallest element not common to both
  // comes later. For {1, 3} and {1, 2} that element is 2, so {1, 2} is the greater, the opposite
  // of what reading the lists would suggest.
  EXPECT_EQ(ccompare_set_by(LessBy<Nat>{}, fset_of_list(nats({1, 3})), fset_of_list(nats({1, 2}))),
            Lt);
  EXPECT_EQ(ccompare_set_by(LessBy<Nat>{}, fset_of_list(nats({1, 2})), fset_of_list(nats({1}))),
            Gt);
  EXPECT_EQ(ccompare_set_by(LessBy<Nat>{}, fset_of_list(nats({1, 2})), fset_of_list(nats({2, 1}))),
            Eqa);
}

TEST(LexSet, UnitOrNaturalStates) {
  using S = Sum<Unit, Nat>;
  using U = FSet_Lex_Wrapper<S>;
  auto u = [](std::vector<S> xs) { return Wrapp(fset_of_list(std::move(xs))); };
  S unit = Inl(Unit{});
  auto r = [](int n) { return S(Inr(Nat(n))); };
  expect_order(QUORLIN_FN(compare), u({}), u({}), Eqa, "empty");
  expect_order(QUORLIN_FN(compare), u({}), u({unit}), Lt, "empty first");
  expect_order(QUORLIN_FN(compare), u({unit}), u({r(0)}), Lt, "Inl below every Inr");
  // The unit is an Inl and so the smallest element of the left set; it meets r(0) first and the 5
  // is not reached.
  expect_order(QUORLIN_FN(compare), u({unit, r(5)}), u({r(0)}), Lt, "first elements decide");
  expect_order(QUORLIN_FN(compare), u({r(1), r(2)}), u({r(1), r(2), r(3)}), Lt, "prefix");
  expect_order(QUORLIN_FN(compare), u({r(1), r(3)}), u({r(1), r(2), r(9)}), Gt, "3 above 2");
  expect_order(QUORLIN_FN(compare), u({r(2)}), u({r(1), r(9)}), Gt, "2 above 1");
  expect_order(QUORLIN_FN(compare), u({unit, r(7)}), u({unit, r(9)}), Lt, "7 below 9");

  // Built by inserting in different orders, with repeats.
  FSet<S> a, b;
  // Both loops end with {1, 2, 3}, so the history of insertions must leave no trace in the
  // comparison.
  for (int n : {3, 1, 2, 1})
    a = insert(r(n), a);
  for (int n : {2, 3, 3, 1})
    b = insert(r(n), b);
  EXPECT_EQ(compare(Wrapp(a), Wrapp(b)), Eqa);

  // Lists of wrapped sets.
  using L = std::vector<U>;
  // s1, s2 and s3 are in ascending order, since the unit is below r(0) and r(0) below r(9). The
  // list and pair cases below depend on that.
  U s1 = u({unit}), s2 = u({r(0)}), s3 = u({r(9)});
  expect_order(QUORLIN_FN(compare), L{}, L{s1}, Lt, "empty list first");
  expect_order(QUORLIN_FN(compare), L{s1}, L{s1, s2}, Lt, "prefix");
  // The head s2 is above s1, so the shorter list is still the greater one.
  expect_order(QUORLIN_FN(compare), L{s2}, L{s1, s3}, Gt, "heads decide");

  // Compound values with wrapped sets.
  using St = std::pair<Nat, U>;
  // The sets alone would give the opposite answer, which shows that the number is compared before
  // them.
  expect_order(QUORLIN_FN(compare), St{1, u({r(0)})}, St{2, u({})}, Lt, "number first");
  expect_order(QUORLIN_FN(compare), St{1, u({})}, St{1, u({r(0)})}, Lt, "then the set");
  using St2 = std::pair<std::pair<U, U>, Nat>;
  // The first sets tie and s3 is above s2, so the trailing 0 and 9 play no part.
  expect_order(QUORLIN_FN(compare), St2{{s1, s3}, 0}, St2{{s1, s2}, 9}, Gt, "second set");
  using St3 = std::pair<std::pair<Nat, Nat>, U>;
  expect_order(QUORLIN_FN(compare), St3{{1, 2}, s3}, St3{{1, 3}, s1}, Lt, "second number");
  using Sy = std::pair<Symbol, std::pair<Nat, FSet_Lex_Wrapper<L>>>;
  // Symbol and number agree in y1 and y2, so the comparison has to go down through the set to its
  // single list, where [s1] is a prefix of [s1, s2].
  Sy y1{sym("f"), {0, Wrapp(fset_of_list(std::vector<L>{L{s1}}))}};
  Sy y2{sym("f"), {0, Wrapp(fset_of_list(std::vector<L>{L{s1, s2}}))}};
  expect_order(QUORLIN_FN(compare), y1, y2, Lt, "symbol, number, set of lists");
}

TEST(LexSet, RulesOverWrappedSetStates) {
  using S = Sum<Unit, Nat>;
  using U = FSet_Lex_Wrapper<S>;
  using Q = std::pair<Nat, U>;
  using R = Ta_rule<Q, Symbol>;
  U e = Wrapp(FSet<S>()), one = Wrapp(FSet<S>::singleton(S(Inr(Nat(0)))));
  // The rules share the symbol, and their argument states share the number 0, so the empty set
  // against {Inr 0} decides. The targets, 1 against 0, would say the opposite and must not be
  // reached.
  R a = TA_rule(sym("f"), std::vector<Q>{Q{0, e}}, Q{1, one});
  R b = TA_rule(sym("f"), std::vector<Q>{Q{0, one}}, Q{0, e});
  EXPECT_EQ(compare(a, b), Lt);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a == TA_rule(sym("f"), std::vector<Q>{Q{0, Wrapp(FSet<S>())}}, Q{1, one}));
  // The rule b is given twice but stored once, hence the cardinality of 2.
  FSet<R> rules = fset_of_list(std::vector<R>{b, a, b});
  EXPECT_EQ(card(rules), Nat(2));
}

TEST(LexSet, FsetOfRulesAndOfTermsAndUnit) {
  using R = Ta_rule<Nat, Symbol>;
  auto rs = [](std::vector<R> xs) { return Abs_fset(fset_of_list(std::move(xs))); };
  R ra = TA_rule(sym("a"), nats({}), Nat(0));
  R rb = TA_rule(sym("b"), nats({}), Nat(0));
  // Abs_fset values follow the lexicographic order too: ra is below rb, so the larger set comes
  // first.
  EXPECT_EQ(compare(rs({ra, rb}), rs({rb})), Lt);
  EXPECT_EQ(compare(rs({}), rs({ra})), Lt);
  using T = Fset<Term<>>;
  T t1 = Abs_fset(fset_of_list(std::vector<Term<>>{Var(sym("x"))}));
  T t2 = Abs_fset(fset_of_list(std::vector<Term<>>{Fun(sym("a"), {})}));
  // A variable precedes a function term even though the name x is after a.
  EXPECT_EQ(compare(t1, t2), Lt);
  using UU = Fset<Unit>;
  EXPECT_EQ(compare(UU{}, Abs_fset(FSet<Unit>::singleton(Unit{}))), Lt);
  using BB = Fset<Sum<Bot_term<>, Bot_term<>>>;
  using BS = Sum<Bot_term<>, Bot_term<>>;
  // Both sides carry an equal Bot, so Inl against Inr is the sole difference.
  EXPECT_EQ(
      compare(BB{FSet<BS>::singleton(BS(Inl(Bot())))}, BB{FSet<BS>::singleton(BS(Inr(Bot())))}),
      Lt);
}

TEST(LexSet, IntervalTestIsAFatalStub) {
  expect_fatal(
      [] {
        (void)cproper_interval_FSet_Lex_Wrapper<Nat, Compare<Nat>>(std::nullopt, std::nullopt);
      },
      "cproper_interval_FSet_Lex_Wrapper");
  // The generic entry point for W must lead to the same function, hence the same name in the
  // message.
  expect_fatal([] { (void)cproper_interval<W>(w({1}), w({2})); },
               "cproper_interval_FSet_Lex_Wrapper");
  // A pair interval test that consults the wrapped-set component ends the run the same way.
  using P = std::pair<Nat, W>;
  // Both bounds have the number 1, so the first component cannot settle the question and the test
  // goes on to the sets.
  expect_fatal(
      [] {
        (void)cproper_interval<P>(P{1, w({})}, P{1, w({1})});
      },
      "cproper_interval_FSet_Lex_Wrapper");
  // Offering the test (building the interval record) does not fail.
  auto rec = interval_record_for<W>();
  EXPECT_TRUE(rec.ccompare);
}

TEST(LexSet, OrderingPredicateSetsIsFatal) {
  // This set is given by a predicate and has no list of elements, so the lexicographic order has
  // nothing to sort. The comparison must end the run whether such a set stands on the left or on
  // the right.
  auto all = Wrapp(FSet<Nat>::Collect_set([](const Nat&) { return true; }));
  expect_fatal([&] { (void)compare(all, w({1})); }, "function sorted_list_of_set");
  auto eq = equality_for<Nat>();
  auto ord = ord_for<Nat>();
  expect_fatal([&] { (void)less_FSet_Lex_Wrapper(eq, ord, w({1}), all); },
               "function sorted_list_of_set");
}

TEST(LexSet, SetsOfWrappedSets) {
  FSet<W> ss;
  // {2, 1} is the same set as {1, 2}, so five insertions leave four members.
  for (auto xs : std::vector<std::vector<int>>{{2}, {1, 2}, {}, {2, 1}, {1}})
    ss = insert(w(xs), ss);
  // The members come out in the lexicographic order of the wrappers, with {1, 2} before {2}.
  auto l = sorted_list_of_set(ss);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_TRUE(l[0] == w({}));
  EXPECT_TRUE(l[1] == w({1}));
  EXPECT_TRUE(l[2] == w({1, 2}));
  EXPECT_TRUE(l[3] == w({2}));
  EXPECT_TRUE(member(w({2, 1}), ss));
  // {5} is new, so the union has 4 + 1 = 5 members, and intersecting with ss brings it back to 4.
  auto u = sup_set(ss, FSet<W>::singleton(w({5})));
  EXPECT_EQ(card(u), Nat(5));
  EXPECT_EQ(card(inf_set(u, ss)), Nat(4));
}

} // namespace
} // namespace quorlin::zep
