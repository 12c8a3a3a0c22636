// The lexical layer, the relation-operator table and relation expressions,
// run on their own.
#include "src/formula/notation/grammar.hpp"
#include "src/formula/notation/operators.hpp"
#include "src/formula/notation/tokens.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace quorlin::notation {
namespace {

namespace P = quorlin::parsing;
using namespace quorlin::model;

// Turns a UTF-8 literal into code points, which is what the parsers run on, so the columns below
// count characters and not bytes: "→" takes up one column.
std::u32string decode(const std::string& s) { return P::decodeUtf8(s).value(); }

// Runs p on the text; shows the value and the column where p stopped, or
// the rendered error.
template <class T, class Show>
std::string runShow(const Parser<T>& p, const std::string& text, Show show) {
  auto withColumn = P::sequence<std::string>(
      [p, pos = P::getPosition(), show](P::Seq& s) -> std::optional<std::string> {
        // A failed step comes back as an empty optional. Returning at once keeps `*v` from being
        // read without a value and lets the run report p's own error.
        std::optional<T> v = s(p);
        if (!v) return std::nullopt;
        std::optional<P::SourcePos> at = s(pos);
        if (!at) return std::nullopt;
        return show(*v) + " @" + std::to_string(at->line) + ":" + std::to_string(at->column);
      });
  // The source name given here opens the rendered errors, which is why the expected texts begin
  // with "<formula>" in quotes.
  P::Result<std::string> r = P::parseText(withColumn, "<formula>", decode(text));
  return r ? r.value() : P::renderParseError(r.error());
}

// Names the overload for relations, so that it can be handed to runShow as `show`; formulas go
// through lambdas of their own.
std::string showRel(const RR2_rel& r) { return render(r); }

// One expected row: the spellings in the order in which they are tried, and the rendering they
// share. Row order matters as well, since the first complete match wins: "->e+" has to stand
// before "->e", and that before "->", or the shorter one would take the text first. For the same
// reason "=" comes last, behind "=<-".
struct Row {
  std::vector<std::string> spellings;
  std::string value;
};

// The operator table as the notation defines it.
const std::vector<Row> operatorRows = {
    {{"->e+", "->ε+", "→e+", "→ε+"}, "R2RootSteps [Fwd 0]"},
    {{"->e*", "->ε*", "→e*", "→ε*"}, "R2RootStepsEq [Fwd 0]"},
    {{"->e=", "->ε=", "→e=", "→ε="}, "R2RootStepEq [Fwd 0]"},
    {{"->e", "->ε", "→e", "→ε"}, "R2RootStep [Fwd 0]"},
    {{"->be+", "->⌄ε+", "→be+", "→⌄ε+"}, "R2NonRootSteps [Fwd 0]"},
    {{"->be*", "->⌄ε*", "→be*", "→⌄ε*"}, "R2NonRootStepsEq [Fwd 0]"},
    {{"->be=", "->⌄ε=", "→be=", "→⌄ε="}, "R2NonRootStepEq [Fwd 0]"},
    {{"->be", "->⌄ε", "→be", "→⌄ε"}, "R2NonRootStep [Fwd 0]"},
    {{"->+", "→+"}, "R2Steps [Fwd 0]"},
    {{"->*", "→*"}, "R2StepsEq [Fwd 0]"},
    {{"->=", "→="}, "R2StepEq [Fwd 0]"},
    {{"->!", "→!"}, "R2StepsNF [Fwd 0]"},
    {{"->", "→"}, "R2Step [Fwd 0]"},
    {{"-||->", "⇻"}, "R2ParStep [Fwd 0]"},
    {{"<->*", "↔*"}, "R2StepsEq [Fwd 0,Bwd 0]"},
    {{"<->", "↔"}, "R2Step [Fwd 0,Bwd 0]"},
    {{"+e<-", "+ε<-", "+e←", "+ε←"}, "R2RootSteps [Bwd 0]"},
    {{"*e<-", "*ε<-", "*e←", "*ε←"}, "R2RootStepsEq [Bwd 0]"},
    {{"=e<-", "=ε<-", "=e←", "=ε←"}, "R2RootStepEq [Bwd 0]"},
    {{"e<-", "ε<-", "e←", "ε←"}, "R2RootStep [Bwd 0]"},
    {{"+be<-", "+⌄ε<-", "+be←", "+⌄ε←"}, "R2NonRootSteps [Bwd 0]"},
    {{"*be<-", "*⌄ε<-", "*be←", "*⌄ε←"}, "R2NonRootStepsEq [Bwd 0]"},
    {{"=be<-", "=⌄ε<-", "=be←", "=⌄ε←"}, "R2NonRootStepEq [Bwd 0]"},
    {{"be<-", "⌄ε<-", "be←", "⌄ε←"}, "R2NonRootStep [Bwd 0]"},
    {{"+<-", "+←"}, "R2Steps [Bwd 0]"},
    {{"*<-", "*←"}, "R2StepsEq [Bwd 0]"},
    {{"=<-", "=←"}, "R2StepEq [Bwd 0]"},
    {{"!<-", "!←", "<-!", "←!"}, "R2StepsNF [Bwd 0]"},
    {{"<-||-", "⇺"}, "R2ParStep [Bwd 0]"},
    {{"<-", "←"}, "R2Step [Bwd 0]"},
    {{"join", "↓"}, "R2Join [Fwd 0]"},
    {{"meet", "↑"}, "R2Meet [Fwd 0]"},
    {{"="}, "R2Eq"},
};

// Compares the coded table with `operatorRows` by position, then runs the whole operator parser on
// each spelling. The second step catches a spelling that is in the table but is hidden by an
// earlier, shorter one.
TEST(NotationRelationOperators, EverySpellingYieldsItsRow) {
  // An ASSERT and not an EXPECT, because the loop indexes the coded table with i and would run
  // past its end if it were shorter. The size check on the spellings does the same for j.
  ASSERT_EQ(relationOperatorTable().size(), operatorRows.size());
  std::size_t spellings = 0;
  for (std::size_t i = 0; i < operatorRows.size(); ++i) {
    const Row& row = operatorRows[i];
    const RelationOperatorRow& coded = relationOperatorTable()[i];
    ASSERT_EQ(coded.spellings.size(), row.spellings.size()) << "row " << i + 1;
    EXPECT_EQ(render(coded.value), row.value) << "row " << i + 1;
    for (std::size_t j = 0; j < row.spellings.size(); ++j) {
      EXPECT_EQ(coded.spellings[j], row.spellings[j]) << "row " << i + 1;
      // The white space behind the operator goes with it, line breaks too.
      std::string text = row.spellings[j] + " \n\tx";
      EXPECT_EQ(runShow(relationOperator(), text, showRel), row.value + " @2:9") << text;
      ++spellings;
    }
  }
  // Guards the expectations themselves: a spelling dropped from both tables would pass the
  // comparisons above but change this total.
  EXPECT_EQ(spellings, 99u);
}

// A match is taken as soon as a spelling is complete, whatever follows it, so "meetx" is "meet"
// with "x" left over. White space inside an operator splits it: "-> *" gives the plain step and
// stops at the star in column 4. In "->bx" the longer "->be" fails at "x", its input is given
// back, and "->" matches up to column 3.
TEST(NotationRelationOperators, FirstCompleteMatchWithoutLookAhead) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-> *", "R2Step [Fwd 0] @1:4"},
      {"->ex", "R2RootStep [Fwd 0] @1:4"},
      {"->bex", "R2NonRootStep [Fwd 0] @1:5"},
      {"->bx", "R2Step [Fwd 0] @1:3"},
      {"-> e", "R2Step [Fwd 0] @1:4"},
      {"<-*", "R2Step [Bwd 0] @1:3"},
      {"<-|", "R2Step [Bwd 0] @1:3"},
      {"=>", "R2Eq @1:2"},
      {"= <-", "R2Eq @1:3"},
      {"meetx", "R2Meet [Fwd 0] @1:5"},
      {"joiny", "R2Join [Fwd 0] @1:5"},
      {"->є", "R2Step [Fwd 0] @1:3"}, // a Cyrillic letter, not the epsilon
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(runShow(relationOperator(), text, showRel), expected) << text;
}

// With the label, one word stands for the whole list of spellings in the error. That holds on
// empty input too.
TEST(NotationRelationOperators, Failures) {
  EXPECT_EQ(runShow(labelledRelationOperator(), "1", showRel),
            "\"<formula>\" (line 1, column 1):\nunexpected \"1\"\nexpecting relation");
  EXPECT_EQ(runShow(labelledRelationOperator(), "", showRel),
            "\"<formula>\" (line 1, column 1):\nunexpected end of input\nexpecting relation");
  // "Meet" shows that case counts. "!->" shares its first character with "!<-" and fails at the
  // second, yet the label still replaces the single spellings.
  for (const char* text : {"Meet", "!->", "x y"})
    EXPECT_NE(runShow(labelledRelationOperator(), text, showRel).find("\nexpecting relation"),
              std::string::npos)
        << text;
  // Unlabelled, the error lists every spelling in table order; the first
  // unexpected item belongs to the first spelling, "->e+".
  P::Result<RR2_rel> r = P::parseText(relationOperator(), "<formula>", U"-x");
  // The error is read next, so the test has to end here if the parse went through.
  ASSERT_FALSE(r);
  std::vector<std::string> expected, found;
  for (const P::ParseMessage& m : r.error().messages) {
    if (m.kind == P::MessageKind::Expected) expected.push_back(m.text);
    if (m.kind == P::MessageKind::SysUnexpected) found.push_back(m.text);
  }
  // One expectation for each spelling in the table, the same total that the first test counts.
  ASSERT_EQ(expected.size(), 99u);
  EXPECT_EQ(expected.front(), "\"->e+\"");
  EXPECT_EQ(expected.back(), "\"=\"");
  // "->e+" matches the "-" and fails at the "x". A spelling such as "join" would have reported the
  // "-" instead, so the first entry tells which attempt came first.
  EXPECT_EQ(found.front(), "\"x\"");
}

// A token tries its spellings in turn and then skips white space. No word boundary is needed:
// "existsx" matches and stops at column 7. Errors show characters outside ASCII by their decimal
// code point, so "∃" appears as \8707.
TEST(NotationTokens, SpellingTokens) {
  auto unit = [](Unit) { return std::string("ok"); };
  EXPECT_EQ(runShow(spellingToken(spelling::exists), "exists x", unit), "ok @1:8");
  EXPECT_EQ(runShow(spellingToken(spelling::exists), "∃x", unit), "ok @1:2");
  EXPECT_EQ(runShow(spellingToken(spelling::exists), "existsx", unit), "ok @1:7");
  EXPECT_EQ(runShow(spellingToken(spelling::exists), "Exists x", unit),
            "\"<formula>\" (line 1, column 1):\nunexpected \"E\"\nexpecting \"exists\" or "
            "\"\\8707\"");
  // Index 27 counts from zero and is the 28th row of the operator table, the one with four
  // spellings that put the "!" on either side of the arrow.
  EXPECT_EQ(runShow(spellingToken(spelling::relationOperators[27]), "<-!", unit), "ok @1:4");
  EXPECT_EQ(runShow(spellingToken(spelling::relationOperators[27]), "←!", unit), "ok @1:3");
  // A tab moves to the next of the columns 1, 9, 17 and so on. "CR" ends in front of column 3, so
  // the tab leads to 9; "Gdiamond" ends in front of column 9, so it leads to 17.
  EXPECT_EQ(runShow(spellingToken(spelling::kwCR), "CR\tx", unit), "ok @1:9");
  EXPECT_EQ(runShow(spellingToken(spelling::kwGDiamond), "Gdiamond\tx", unit), "ok @1:17");
  // The ideographic space and the no-break space count as white space and take one column each.
  EXPECT_EQ(runShow(spellingToken(spelling::kwCR), "CR\u3000\u00A0x", unit), "ok @1:5");
  // The line separator U+2028 is not skipped, so the parser stops right behind "CR".
  EXPECT_EQ(runShow(spellingToken(spelling::kwCR), "CR\u2028x", unit), "ok @1:3");

  // A partial match gives its input back; the error holds both attempts.
  P::Result<Unit> r = P::parseText(spellingToken(spelling::parallelArrow), "<formula>", U"-||-x");
  ASSERT_FALSE(r);
  // Four characters of "-||->" had matched, but the error stands at the start, where the second
  // spelling was then tried.
  EXPECT_EQ(r.error().pos.column, 1);
  std::vector<P::ParseMessage> expected = {
      {P::MessageKind::Expected, "\"-||->\""},
      {P::MessageKind::SysUnexpected, "\"x\""},
      {P::MessageKind::Expected, "\"\\8699\""},
      {P::MessageKind::SysUnexpected, "\"-\""},
  };
  // The comparison covers the order: first what the ASCII spelling wanted and found, then the same
  // for the arrow character, which saw the "-" at the start.
  EXPECT_EQ(r.error().messages, expected);
}

// A name begins with a letter and goes on with letters or digits in the Unicode sense, so "x²" is
// one name and the Greek "ε" is an ordinary one. An underscore ends a name and cannot begin one.
TEST(NotationTokens, IdentifiersAndNumbers) {
  auto name = [](const Name& n) { return P::encodeUtf8(n); };
  EXPECT_EQ(runShow(identifierToken(), "x1y2", name), "x1y2 @1:5");
  EXPECT_EQ(runShow(identifierToken(), "x_y", name), "x @1:2");
  EXPECT_EQ(runShow(identifierToken(), "α2 ", name), "α2 @1:4");
  EXPECT_EQ(runShow(identifierToken(), "x²", name), "x² @1:3");
  EXPECT_EQ(runShow(identifierToken(), "ε", name), "ε @1:2");
  for (const char* bad : {"1x", "_x", "∀", "→"})
    EXPECT_NE(runShow(identifierToken(), bad, name).find("expecting letter"), std::string::npos)
        << bad;

  auto names = [](const std::vector<Name>& ns) {
    std::string out;
    for (const Name& n : ns)
      out += P::encodeUtf8(n) + ";";
    return out;
  };
  // White space around the comma is skipped, and behind a comma another name is required: "x,"
  // fails at the end of the input, in column 3.
  EXPECT_EQ(runShow(identifierList(), "x , y", names), "x;y; @1:6");
  EXPECT_EQ(runShow(identifierList(), "x,", names),
            "\"<formula>\" (line 1, column 3):\nunexpected end of input\nexpecting white space "
            "or letter");

  auto numbers = [](const List<Int>& ns) {
    std::string out;
    for (Int n : ns)
      out += std::to_string(n) + ";";
    return out;
  };
  EXPECT_EQ(runShow(bracketedNumberList(), "[0,1]", numbers), "0;1; @1:6");
  EXPECT_EQ(runShow(bracketedNumberList(), "[ 0 ,1 ]", numbers), "0;1; @1:9");
  // Leading zeros are read and dropped from the value, but they still count for the column.
  EXPECT_EQ(runShow(bracketedNumberList(), "[007]", numbers), "7; @1:6");
  EXPECT_EQ(runShow(bracketedNumberList(), "[,0]", numbers),
            "\"<formula>\" (line 1, column 2):\nunexpected \",\"\nexpecting white space or digit");
  // The Arabic-Indic digit three is refused: numbers take ASCII digits, although names accept
  // other digits.
  EXPECT_EQ(runShow(bracketedNumberList(), "[٣]", numbers),
            "\"<formula>\" (line 1, column 2):\nunexpected \"\\1635\"\nexpecting white space or "
            "digit");

  EXPECT_EQ(decimalValue(U"007"), 7);
  EXPECT_EQ(decimalValue(U"0"), 0);
  // The largest value of a signed 64-bit integer is still accepted; one more gives an empty
  // result.
  EXPECT_EQ(decimalValue(U"9223372036854775807"), 9223372036854775807);
  EXPECT_EQ(decimalValue(U"9223372036854775808"), std::nullopt);
  // This number is 2^64 + 1 and would wrap round to 1 in 64 bits, so a range check made after the
  // arithmetic would miss it.
  EXPECT_EQ(decimalValue(U"18446744073709551617"), std::nullopt);
}

// Relations have no negation constructor: "~r" becomes the difference between all pairs of terms
// and r. "r => s" is the union of that complement with s, and "<=>" intersects both directions.
// Chains of "&" fold to the right, while parentheses keep a left grouping.
TEST(NotationRelationExpressions, LevelsAndFolds) {
  const std::string all = "R2Prod R1Terms R1Terms";
  const std::string f = "(R2Step [Fwd 0])", b = "(R2Step [Bwd 0])";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"->", "R2Step [Fwd 0]"},
      {"((->))", "R2Step [Fwd 0]"},
      {"~->", "R2Diff (" + all + ") " + f},
      {"¬~->", "R2Diff (" + all + ") (R2Diff (" + all + ") " + f + ")"},
      {"-> & <-", "R2Inter " + f + " " + b},
      {"-> & <- ∧ =", "R2Inter " + f + " (R2Inter " + b + " R2Eq)"},
      {"(-> & <-) & =", "R2Inter (R2Inter " + f + " " + b + ") R2Eq"},
      {"-> | <- & =", "R2Union " + f + " (R2Inter " + b + " R2Eq)"},
      {"~-> & <-", "R2Inter (R2Diff (" + all + ") " + f + ") " + b},
      {"~(-> & <-)", "R2Diff (" + all + ") (R2Inter " + f + " " + b + ")"},
      {"-> => <-", "R2Union (R2Diff (" + all + ") " + f + ") " + b},
      {"-> <=> <-", "R2Inter (R2Union (R2Diff (" + all + ") " + f + ") " + b +
                        ") (R2Union (R2Diff (" + all + ") " + b + ") " + f + ")"},
      {"-> | <- => ->*",
       "R2Union (R2Diff (" + all + ") (R2Union " + f + " " + b + ")) (R2StepsEq [Fwd 0])"},
  };
  for (const auto& [text, value] : cases) {
    // One past the length of the text, so each case also shows that the whole text was consumed.
    // The count is taken after decoding, since "¬" and "∧" are several bytes long.
    std::string column = std::to_string(decode(text).size() + 1);
    EXPECT_EQ(runShow(relationExpression(), text, showRel), value + " @1:" + column) << text;
  }
}

TEST(NotationRelationExpressions, Errors) {
  // The tail shared by the errors raised where an operand is due. In front of it the error says
  // "white space" if none was read yet and "space" if some was: "-> & " has its blank behind the
  // "&", "~" has none.
  const std::string operand = "\"~\", \"\\172\", \"(\" or relation";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-> & ", "(line 1, column 6):\nunexpected end of input\nexpecting space, " + operand},
      {"~", "(line 1, column 2):\nunexpected end of input\nexpecting white space, " + operand},
      {"()", "(line 1, column 2):\nunexpected \")\"\nexpecting white space, " + operand},
      {"x", "(line 1, column 1):\nunexpected \"x\"\nexpecting " + operand},
      {"(->", "(line 1, column 4):\nunexpected end of input\nexpecting white space, \"&\", "
              "\"\\8743\", \"|\", \"\\8744\", \"=>\", \"\\8658\", \"<=>\", \"\\8660\" or \")\""},
  };
  for (const auto& [text, error] : cases)
    EXPECT_EQ(runShow(relationExpression(), text, showRel), "\"<formula>\" " + error) << text;
}

// The grammar with an environment read of the caller's: it reads the
// extension function once per try of an open property form.
TEST(NotationCallerEnvironment, ReadsPerTryAndBoundNames) {
  // Shared, because the lambda is copied into the parsers; a plain counter captured by value would
  // count in a copy.
  auto reads = std::make_shared<int>(0);
  // Mapping over a parser that consumes nothing puts the increment into the run. Done while the
  // grammar is built, it would count once whatever the input.
  EnvironmentRead counting = P::map(P::pure(Unit{}), [reads](Unit) {
    ++*reads;
    return ExtensionFunction([](Property) -> Int { return 4; });
  });
  Grammar g(counting);
  auto formulaText = [](const Formula& f) { return render(f); };

  // The caller's names take their indices in list order, x as 0 and y as 1. The parser stops in
  // front of the ")" and does not ask for the end of the input.
  EXPECT_EQ(runShow(g.formula({U"x", U"y"}), "x -> y )", formulaText),
            "FRR2 (R2Step [Fwd 0]) 0 1 @1:8");
  EXPECT_EQ(*reads, 8); // UNC, CR, NFP, Com, LCom, UN, WCR, SCR
  *reads = 0;
  EXPECT_EQ(runShow(g.formula(), "SN", formulaText), render(snTemplate()) + " @1:3");
  // Three open forms are tried before SN matches, and below none before GCR, so the counts also
  // pin down the order of the alternatives.
  EXPECT_EQ(*reads, 3);
  *reads = 0;
  EXPECT_EQ(runShow(g.formula(), "GCR", formulaText), render(crTemplate()) + " @1:4");
  EXPECT_EQ(*reads, 0);
  // The quantifier pushes the caller's y outwards: x is 0 inside and y becomes 1. The 4 comes from
  // the environment above.
  EXPECT_EQ(runShow(g.formula({U"y"}), "forall x (CR & x -> y)", formulaText),
            "FForall (FAnd [" + render(FExtendSig(crTemplate(), 4)) +
                ",FRR2 (R2Step [Fwd 0]) 0 1])" + " @1:23");
  // The names given are the only ones bound once a run is over.
  EXPECT_EQ(runShow(g.formula({U"y"}), "x -> y", formulaText),
            "\"<formula>\" (line 1, column 1):\nunexpected variable `x': closed formula expected");
  // With a name given twice, the first one in the list wins.
  EXPECT_EQ(runShow(g.formula({U"x", U"x"}), "x = x", formulaText), "FRR2 R2Eq 0 0 @1:6");
  // Leading white space is not skipped at this entry. The cut keeps the position and the "u" of
  // "unexpected", and leaves the long list of expectations out.
  EXPECT_EQ(runShow(g.formula(), " x", formulaText).substr(0, 33),
            "\"<formula>\" (line 1, column 1):\nu");
  // This entry differs from the one above in both ways: it skips the leading blank, and it demands
  // the end of the input, so the extra ")" in column 20 is an error.
  EXPECT_EQ(runShow(g.qelmFormula(), " forall x (x -> x) )", formulaText).substr(0, 48),
            "\"<formula>\" (line 1, column 20):\nunexpected ')'\n");
}

// Each connective level reads operands of the next tighter one and stops in
// front of a looser connective; only the negation level reads "~".
TEST(NotationConnectiveLevels, EachLevelStopsAtALooserConnective) {
  Grammar g(P::pure(ExtensionFunction([](Property) -> Int { return 2; })));
  auto formulaText = [](const Formula& f) { return render(f); };
  const Formula sn = snTemplate(), wn = wnTemplate(), cr = crTemplate();
  const Formula unc = uncTemplate(), nfp = nfpTemplate();
  const Formula conj = fAndList({sn, wn}), disj = fOrList({conj, cr});
  // The connectives run from the tightest to the loosest, so each level stops one connective
  // further on: columns 4, 9, 15 and 23, then the end at 31. The property words in it take no
  // count from the environment.
  const std::string text = "SN & WN | GCR => GUNC <=> GNFP";
  using Level = Parser<Formula> (Grammar::*)() const;
  const std::vector<std::tuple<Level, std::string, std::string>> cases = {
      {&Grammar::atomicFormula, text, render(sn) + " @1:4"},
      {&Grammar::atomicFormula, "~SN",
       "\"<formula>\" (line 1, column 1):\nunexpected \"~\"\nexpecting \"(\""},
      {&Grammar::formulaNegation, text, render(sn) + " @1:4"},
      {&Grammar::formulaNegation, "~¬SN & WN", render(FNot(FNot(sn))) + " @1:6"},
      {&Grammar::formulaConjunction, text, render(conj) + " @1:9"},
      {&Grammar::formulaDisjunction, text, render(disj) + " @1:15"},
      {&Grammar::formulaImplication, text, render(fImpliesChain({disj, unc})) + " @1:23"},
      {&Grammar::formulaEquivalence, text,
       render(fIffChain({fImpliesChain({disj, unc}), nfp})) + " @1:31"},
  };
  for (const auto& [level, input, shown] : cases) {
    // The levels are held as pointers to member functions, so each one is called on the same
    // grammar object.
    const std::string got = runShow((g.*level)(), input, formulaText);
    // Compares the beginning alone, because the error for "~SN" goes on with more expectations
    // than the case spells out.
    EXPECT_EQ(got.substr(0, shown.size()), shown) << input;
  }
  // The loosest level and the formula entry give the same answer on this text.
  EXPECT_EQ(runShow(g.formulaEquivalence(), text, formulaText),
            runShow(g.formula(), text, formulaText));
}

// The pieces below the formula levels: a property constant consumes nothing; a property's count
// is read from the environment on every run; the relation operand level stops in front of "&".
TEST(NotationPieces, ConstantsCountsAndTheRelationOperand) {
  // Shows the enumerator's number, as a property has no rendering used here.
  auto showProperty = [](Property p) { return std::to_string(static_cast<int>(p)); };
  EXPECT_EQ(runShow(propertyConstant(Property::SCR), "x", showProperty),
            std::to_string(static_cast<int>(Property::SCR)) + " @1:1");
  auto reads = std::make_shared<int>(0);
  EnvironmentRead counting = P::map(P::pure(Unit{}), [reads](Unit) {
    ++*reads;
    // COM has a count of its own, so a read for the wrong property would show 1 in place of 5.
    return ExtensionFunction([](Property p) -> Int { return p == Property::COM ? 5 : 1; });
  });
  auto showInt = [](Int n) { return std::to_string(n); };
  const Parser<Int> count = propertyCount(counting, Property::COM);
  // One parser value is run twice on empty input. The total of two reads below shows that the
  // first count is not kept for the second run.
  EXPECT_EQ(runShow(count, "", showInt), "5 @1:1");
  EXPECT_EQ(runShow(count, "", showInt), "5 @1:1");
  EXPECT_EQ(*reads, 2);
  // The sign belongs to the operand and the "&" does not, so the parser stops in column 5 and the
  // complement covers "->" alone.
  EXPECT_EQ(runShow(relationOperand(), "~-> & <-", showRel),
            "R2Diff (R2Prod R1Terms R1Terms) (R2Step [Fwd 0]) @1:5");
}
} // namespace
} // namespace quorlin::notation
