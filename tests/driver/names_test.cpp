/*
 * Checks how text, machine integers and reader terms turn into the checker's naturals, symbols and
 * terms. Terms are translated along two routes, termToZEP with a SymbolTable and a fold followed
 * by term2ZEPTerm, and both must give the same expected value. The last test repeats the table
 * route on a very deep term.
 */
#include "driver/names.hpp"

#include "platform/terms/term.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quorlin::driver {
namespace {

TEST(DriverNames, CodePointsOfNames) {
  EXPECT_EQ(stringToInts(""), std::vector<Nat>{});
  EXPECT_EQ(stringToInts("f"), std::vector<Nat>{Nat(102)});
  // U+03B5 takes two bytes in UTF-8 yet must give one number, 0x3B5 = 949.
  EXPECT_EQ(stringToInts("\u03B5x"), (std::vector<Nat>{Nat(949), Nat(120)}));
  EXPECT_EQ(stringToInts("\U0001F600"), std::vector<Nat>{Nat(0x1F600)});
  EXPECT_EQ(charToInt(U'\u2200'), Nat(8704));
}

TEST(DriverNames, MachineIntegersBecomeNaturals) {
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(nat_of_int(-1), Nat(0));
  // The minimum has no positive counterpart in 64 bits, so negating it on the way to 0 would
  // overflow.
  EXPECT_EQ(nat_of_int(min), Nat(0));
  EXPECT_EQ(nat_of_int(0), Nat(0));
  EXPECT_EQ(nat_of_int(max), Nat(static_cast<std::uint64_t>(max)));
  EXPECT_EQ(symbol2ZEPSymbol({"g", -4}), zep::Signature_entry(zep::Symbol(U"g"), Nat(0)));
  EXPECT_EQ(symbol2ZEPSymbol({"\u03B5", 2}), zep::Signature_entry(zep::Symbol(U"\u03B5"), Nat(2)));
}

TEST(DriverNames, TermsKeepTheirShapeInBothForms) {
  using T = terms::Term;
  T t = T::Fun("f", {T::Var("x"), T::Fun("a"), T::Fun("g", {T::Var("y"), T::Var("x")})});
  zep::Term<> expected = zep::Fun(
      zep::Symbol(U"f"),
      {zep::Var(zep::Symbol(U"x")), zep::Fun(zep::Symbol(U"a"), {}),
       zep::Fun(zep::Symbol(U"g"), {zep::Var(zep::Symbol(U"y")), zep::Var(zep::Symbol(U"x"))})});
  // One table serves the whole term, which lets both occurrences of x end in the same buffer,
  // compared by address below.
  SymbolTable names;
  zep::Term<> fused = termToZEP(t, names);
  EXPECT_EQ(fused, expected);
  // The constant is a node with no arguments, not a variable.
  EXPECT_TRUE(fused.args()[1].is_fun());
  EXPECT_TRUE(fused.args()[1].args().empty());
  // Equal names share one symbol buffer.
  EXPECT_EQ(fused.args()[0].var().code_points().data(),
            fused.args()[2].args()[1].var().code_points().data());

  // The two-step form: the fold with varOfName / funOfName, then term2ZEPTerm.
  SymbolTerm renamed = terms::fold(
      t, [](const std::string& v) { return varOfName(v); },
      [](const std::string& f, std::vector<SymbolTerm> args) {
        // funOfName takes the name first and returns a callable that takes the translated
        // arguments.
        return funOfName(f)(std::move(args));
      });
  EXPECT_EQ(term2ZEPTerm(renamed), expected);
}

TEST(DriverNames, DeepTermsTranslateAndDropWithoutRecursion) {
  using T = terms::Term;
  // Deep enough that one stack frame per level would exhaust a usual call stack, in translation or
  // in destruction at the end of the scope.
  const int depth = 300000;
  T t = T::Var("x");
  for (int i = 0; i < depth; ++i)
    t = T::Fun("s", {t});
  SymbolTable names;
  zep::Term<> z = termToZEP(t, names);
  int seen = 0;
  for (zep::Term<> u = z; u.is_fun(); u = u.args()[0])
    ++seen;
  EXPECT_EQ(seen, depth);
}

} // namespace
} // namespace quorlin::driver
