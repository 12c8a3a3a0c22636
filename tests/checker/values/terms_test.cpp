// Terms, terms with bottom, formula argument terms.
#include "checker/values/basic_named.hpp"
#include "checker/values/terms_named.hpp"
#include "test_util.hpp"
#include "tests/checker/values/symbol_text.hpp"

namespace quorlin::zep {
namespace {

using namespace testing;

// Builds a constant, that is a Fun with an empty argument list. It stays distinct from a variable
// of the same name, so c("a") and Var(sym("a")) are unequal.
Term<> c(const char* f) { return Fun(sym(f), {}); }
Bot_term<> bc(const char* f) { return BFun(sym(f), {}); }

// Each expect_order row also runs the swapped pair and expects the inverted answer, so a row
// checks antisymmetry as well as the order itself.
TEST(Term, ComparatorCases) {
  // The names point the other way, since "z" comes after "a", so Lt can only come from the kind of
  // term being compared before the name.
  expect_order(QUORLIN_FN(comparator_terma), Var(sym("z")), c("a"), Lt, "Var before Fun");
  expect_order(QUORLIN_FN(comparator_terma), c("f"), Fun(sym("f"), {c("a")}), Lt,
               "fewer arguments first");
  // The argument z is greater than a, so only a comparison that looks at f and g before the
  // arguments gives Lt.
  expect_order(QUORLIN_FN(comparator_terma), Fun(sym("f"), {c("z")}), Fun(sym("g"), {c("a")}), Lt,
               "symbol decides first");
  expect_order(QUORLIN_FN(comparator_terma), Var(sym("a")), Var(sym("ab")), Lt, "prefix first");
  // Read with the row above: length matters just when one name is a prefix of the other. Here the
  // first code points already differ, so the shorter "b" still comes after "ab".
  expect_order(QUORLIN_FN(comparator_terma), Var(sym("b")), Var(sym("ab")), Gt,
               "code point 98 above 97");
  expect_order(QUORLIN_FN(comparator_terma), Var(Symbol()), Var(sym("a")), Lt, "empty name first");
  // The first arguments are equal, which makes the comparison move on to b against c.
  expect_order(QUORLIN_FN(comparator_terma), Fun(sym("f"), {c("a"), c("b")}),
               Fun(sym("f"), {c("a"), c("c")}), Lt, "second argument decides");
  EXPECT_EQ(compare(Fun(sym("f"), {Var(sym("x"))}), Fun(sym("f"), {Var(sym("x"))})), Eqa);
}

// The terms t and u are built separately with the same content, so equality here must follow the
// structure and not the identity of an object.
TEST(Term, EqualityAndDerivedOrders) {
  Term<> t = Fun(sym("f"), {Var(sym("x")), c("a")});
  Term<> u = Fun(sym("f"), {Var(sym("x")), c("a")});
  EXPECT_TRUE(equal_term(t, u));
  EXPECT_FALSE(not_equal_term(t, u));
  // The shared leading argument is not enough: f(x, a) and f(x) differ in their argument count.
  EXPECT_FALSE(equal_term(t, Fun(sym("f"), {Var(sym("x"))})));
  EXPECT_FALSE(equal_term(Var(sym("a")), c("a")));
  EXPECT_FALSE(less_term(t, t));
  EXPECT_TRUE(less_eq_term(t, t));
  EXPECT_TRUE(less_term(Var(sym("x")), t));
  EXPECT_TRUE(ord_term().less(Var(sym("x")), t));
  EXPECT_TRUE(ord_term().less_eq(t, t));
  EXPECT_FALSE(interval_record_term().proper_interval(std::nullopt, std::nullopt));
  EXPECT_TRUE(interval_record_term().ccompare);
  EXPECT_TRUE(equal_record_term().equal(t, u));
  // Rules compare by left side first. Both left sides are a here, so the right sides a and b
  // decide.
  EXPECT_TRUE(ord_trs_rule().less(Trs_rule{c("a"), c("a")}, Trs_rule{c("a"), c("b")}));
  EXPECT_TRUE(ceq_term());
  EXPECT_TRUE(ccompare_term());
  EXPECT_FALSE(cproper_interval<Term<>>(std::nullopt, std::nullopt));
  // Var a does come before the constant b, so the false answer is not due to bounds given in the
  // wrong order. Callers can't take false to mean that the bounds are reversed.
  EXPECT_FALSE(cproper_interval<Term<>>(Var(sym("a")), c("b")));
  EXPECT_FALSE(cproper_interval<Term<>>(std::nullopt, c("b")));
  // The accessors.
  EXPECT_TRUE(t.is_fun());
  EXPECT_EQ(t.sym(), sym("f"));
  // ASSERT stops the test on a wrong size, before args()[0] is indexed below.
  ASSERT_EQ(t.args().size(), 2u);
  EXPECT_TRUE(t.args()[0].is_var());
  EXPECT_EQ(t.args()[0].var(), sym("x"));
}

TEST(Term, GenericFormsTakeCallerOperations) {
  // A reversed symbol order changes the answer; the variable order is separate.
  auto rev = [](const Symbol& a, const Symbol& b) { return invert(comparator_symbol(a, b)); };
  // The first operation orders function symbols and the second orders variables. These two checks
  // reverse one slot each, the one their terms use, so mixing up the two parameters would turn Gt
  // into Lt.
  EXPECT_EQ(comparator_terma(rev, Compare<Symbol>{}, c("a"), c("b")), Gt);
  EXPECT_EQ(comparator_terma(Compare<Symbol>{}, rev, Var(sym("a")), Var(sym("b"))), Gt);
  // Terms over other parameter types.
  using T = Term<int, Nat>;
  // The int is spelled out because the Nat argument only tells the variable type, not the type of
  // the function symbols.
  T x = Var<int>(Nat(3));
  T fx = Fun(1, std::vector<T>{x});
  EXPECT_EQ(compare(x, fx), Lt);
  EXPECT_TRUE(equal_term([](int a, int b) { return a == b; },
                         [](const Nat& a, const Nat& b) { return a == b; }, fx,
                         Fun(1, std::vector<T>{Var<int>(Nat(3))})));
}

// Bot adds a third kind of term, which comes before a function application. The other rules match
// those of plain terms: strict less is false on equal terms and less_eq is true.
TEST(BotTerm, ComparatorAndEquality) {
  EXPECT_TRUE(equal_bot_term(Bot(), Bot()));
  EXPECT_EQ(comparator_bot_term(Bot(), Bot()), Eqa);
  expect_order(QUORLIN_FN(comparator_bot_term), Bot(), bc("f"), Lt, "Bot first");
  // Symbol and argument count agree, so the order of the nested terms, Bot before a, decides.
  expect_order(QUORLIN_FN(comparator_bot_term), BFun(sym("f"), {Bot()}), BFun(sym("f"), {bc("a")}),
               Lt, "arguments");
  EXPECT_FALSE(equal_bot_term(Bot(), bc("f")));
  EXPECT_TRUE(not_equal_bot_term(Bot(), bc("f")));
  EXPECT_FALSE(less_bot_term(bc("f"), bc("f")));
  EXPECT_TRUE(less_eq_bot_term(bc("f"), bc("f")));
  EXPECT_TRUE(Bot().is_bot());
  EXPECT_TRUE(ord_bot_term().less(Bot(), bc("f")));
  EXPECT_FALSE(interval_record_bot_term().proper_interval(Bot(), bc("f")));
  EXPECT_TRUE(equal_record_bot_term().not_equal(Bot(), bc("f")));
  EXPECT_TRUE(ceq_bot_term());
  EXPECT_TRUE(ccompare_bot_term());
  EXPECT_FALSE(cproper_interval<Bot_term<>>(Bot(), bc("f")));
}

TEST(BotTerm, TaggedAndPairedBotTerms) {
  using Tagged = Sum<Bot_term<>, Bot_term<>>;
  // Bot would come before z if the contents were compared, so Lt shows that the Inl or Inr tag
  // decides first.
  expect_order(QUORLIN_FN(compare<Tagged>), Tagged(Inl(bc("z"))), Tagged(Inr(Bot())), Lt,
               "Inl first");
  EXPECT_TRUE(Tagged(Inl(Bot())) == Tagged(Inl(Bot())));
  EXPECT_FALSE(Tagged(Inl(Bot())) == Tagged(Inr(Bot())));
  using P = std::pair<Bot_term<>, Bot_term<>>;
  // The second components are in the opposite order, f against Bot, so they must not be consulted
  // once the first components differ.
  expect_order(QUORLIN_FN(compare<P>), P{Bot(), bc("f")}, P{bc("f"), Bot()}, Lt,
               "first components");
  expect_order(QUORLIN_FN(compare<P>), P{Bot(), Bot()}, P{Bot(), bc("f")}, Lt, "second components");
  auto cb = comparator_for<Bot_term<>>();
  // less_sum takes one comparator for each side of the sum. Both sides hold the same type here, so
  // cb serves twice.
  EXPECT_TRUE(less_sum(cb, cb, Tagged(Inl(bc("z"))), Tagged(Inr(Bot()))));
}

TEST(Terma, VariablesNumericAndAppsByArguments) {
  // As text "10" would come before "3"; as numbers 3 is less than 10.
  expect_order(QUORLIN_FN(comparator_pred_term), Vara(3), Vara(10), Lt, "numeric, not textual");
  expect_order(QUORLIN_FN(comparator_pred_term), Vara(99), App(Unit{}, {}), Lt, "Vara before App");
  // With Unit as the symbol, applications can differ only in their arguments, and the empty list
  // comes before a list of one.
  expect_order(QUORLIN_FN(comparator_pred_term), App(Unit{}, {}), App(Unit{}, {Vara(0)}), Lt,
               "App args");
  EXPECT_EQ(comparator_pred_term(App(Unit{}, {Vara(1)}), App(Unit{}, {Vara(1)})), Eqa);
  EXPECT_TRUE(equal_terma(App(Unit{}, {Vara(1)}), App(Unit{}, {Vara(1)})));
  EXPECT_FALSE(equal_terma(Vara(1), App(Unit{}, {Vara(1)})));
  EXPECT_TRUE(equal_terma(Vara(0), Terma<>::make_leaf(Nat(0))));
  // 2^70 does not fit in 64 bits, so the leaf has to keep a Nat of arbitrary size and not a
  // machine word.
  EXPECT_EQ(Vara(Nat::pow2(70)).leaf(), Nat::pow2(70));
}

TEST(TermCompanions, RewriteRulesSignaturesDiagonalFilters) {
  Trs_rule r1{Var(sym("x")), c("b")};
  Trs_rule r2{Var(sym("x")), c("a")};
  // The left sides are both x, so b against a on the right gives Gt. The named comparator and the
  // generic compare must agree.
  EXPECT_EQ(comparator_trs_rule(r1, r2), Gt);
  EXPECT_EQ(compare(r1, r2), Gt);
  EXPECT_TRUE(equal_signature_entry({sym("f"), Nat(2)}, {sym("f"), Nat(2)}));
  EXPECT_FALSE(equal_signature_entry({sym("f"), Nat(2)}, {sym("f"), Nat(1)}));
  auto diag = nat_diagonal_set();
  EXPECT_TRUE(member(std::pair<Nat, Nat>(4, 4), diag));
  EXPECT_FALSE(member(std::pair<Nat, Nat>(4, 5), diag));
  auto rel = fset_of_list(std::vector<std::pair<Nat, Nat>>{{1, 1}, {1, 2}, {3, 3}});
  // Of (1,1), (1,2) and (3,3), the intersection with the diagonal keeps the first and the last,
  // hence 2.
  EXPECT_EQ(card(inf_set(rel, diag)), Nat(2));

  std::vector<std::optional<Bot_term<>>> xs{Bot(), std::nullopt, bc("f")};
  // Only the absent entry is dropped. Bot counts as present, and the order of the remaining
  // entries is kept.
  auto ys = filter_present_bot_terms(xs);
  ASSERT_EQ(ys.size(), 2u);
  EXPECT_TRUE(*ys[0] == Bot());
  EXPECT_TRUE(*ys[1] == bc("f"));
  EXPECT_TRUE(filter_present_bot_terms(std::vector<std::optional<Bot_term<>>>{}).empty());
  EXPECT_EQ(filter_non_bot(std::vector<Bot_term<>>{Bot(), bc("a"), Bot()}).size(), 1u);
  // For optional entries, two of the three remain, so Bot and the absent entry are not both
  // removed.
  EXPECT_EQ(filter_non_bot(xs).size(), 2u);
}

TEST(Symbol, CheapCopiesAndUtf8) {
  Symbol s = sym("λx");
  // The size counts code points, not bytes: λ takes two bytes in UTF-8, so the text has three
  // bytes but size 2.
  EXPECT_EQ(s.size(), 2u);
  EXPECT_EQ(s.code_points()[0], U'λ');
  EXPECT_EQ(to_utf8(s), "λx");
  Symbol t = s;
  EXPECT_EQ(comparator_symbol(s, t), Eqa);
  EXPECT_EQ(Symbol(std::u32string_view(U"λx")), s);
  EXPECT_EQ(Symbol(std::vector<char32_t>{U'a'}), sym("a"));
  EXPECT_TRUE(Symbol().empty());
  // Both symbols are built independently. Equal symbols must hash alike, or lookups in hashed
  // containers would miss them.
  EXPECT_EQ(std::hash<Symbol>{}(s), std::hash<Symbol>{}(sym("λx")));
}

} // namespace
} // namespace quorlin::zep

namespace quorlin::zep {
namespace {

TEST(Symbol, LongCommonPrefixesCompareByTheFirstDifference) {
  // Length 0 leaves no common prefix, so the very first code point decides, while 63, 64 and 65
  // move the deciding position across a multiple of 64.
  for (std::size_t prefix : {0u, 1u, 63u, 64u, 65u, 130u, 1000u}) {
    std::u32string base(prefix, U'p');
    // The symbol "shorter" is a prefix of a, and a is a prefix of "longer", so these two
    // comparisons run to the end of one side and are settled by length.
    Symbol a(base + U"a"), b(base + U"b"), shorter(base), longer(base + U"aa");
    EXPECT_EQ(comparator_symbol(a, b), Lt) << prefix;
    EXPECT_EQ(comparator_symbol(b, a), Gt) << prefix;
    EXPECT_EQ(comparator_symbol(shorter, a), Lt) << prefix;
    EXPECT_EQ(comparator_symbol(longer, a), Gt) << prefix;
    EXPECT_EQ(comparator_symbol(a, Symbol(base + U"a")), Eqa) << prefix;
    // Code points compare as numbers, not as bytes.
    Symbol hi(base + U"\U0001F600"), lo(base + U"\u00FF");
    // In little-endian memory U+00FF starts with byte FF and U+1F600 with byte 00, so a bytewise
    // comparison would put them the wrong way round.
    EXPECT_EQ(comparator_symbol(lo, hi), Lt) << prefix;
  }
}

} // namespace
} // namespace quorlin::zep
