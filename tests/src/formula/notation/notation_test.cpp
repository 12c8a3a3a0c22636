// The run entries on the notation's examples: values through the model's
// rendering, errors through the parsing layer's renderer. The tables live in
// notation_cases.hpp, which the generic grammar's tests read as well.
#include "src/formula/notation/notation.hpp"
#include "tests/src/formula/notation/notation_cases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorlin::notation {
namespace {

using namespace quorlin::model;
using namespace quorlin::notation::cases;

// Success and failure end in one string, so a case table needs a single expected column for
// renderings and error messages.
std::string show(const parsing::Result<Formula>& r) {
  return r ? render(r.value()) : parsing::renderParseError(r.error());
}

// The leading word tells which alternative the variant holds, so a text read as a property where a
// plain formula was expected fails even if both formulas render alike.
std::string show(const parsing::Result<CertifiableResult>& r) {
  if (!r) return parsing::renderParseError(r.error());
  if (const auto* p = std::get_if<PropertyReading>(&r.value())) {
    return "property " + std::string(readers::propertyName(p->property)) + " " + render(p->formula);
  }
  return "formula " + render(std::get<Formula>(r.value()));
}

// The case's entry picks the grammar: Prime takes the text alone, the other two also pass
// distinctCount.
std::string parse(Entry e, const std::string& text) {
  switch (e) {
  case Entry::Prime:
    return show(parseFormulaPrime(text));
  case Entry::Distinct:
    return show(parseFormula(distinctCount, text));
  case Entry::Certifiable:
    return show(parseCertifiableFormula(distinctCount, text));
  }
  // Reached only by a value outside the enumerators above; without a default branch, compilers can
  // warn when a new Entry is not handled.
  return {};
}

// EXPECT instead of ASSERT keeps the loop going after a mismatch, so one run reports the failing
// texts of a table together.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(parse(c.entry, c.text), c.expected) << "text: " << c.text;
}

TEST(NotationConnectives, PrecedenceFoldsAndSpellings) {
  runCases(connectivesPrecedenceFoldsAndSpellingsCases());
}

TEST(NotationQuantifiers, NamesResolveToIndices) {
  runCases(quantifiersNamesResolveToIndicesCases());
}

TEST(NotationQuantifiers, Errors) { runCases(quantifiersErrorsCases()); }

TEST(NotationAtoms, RelationAtomsAndRestrictions) {
  runCases(atomsRelationAtomsAndRestrictionsCases());
}

TEST(NotationAtoms, Errors) { runCases(atomsErrorsCases()); }

TEST(NotationPropertyKeywords, OpenGroundAndPlainForms) {
  runCases(propertyKeywordsOpenGroundAndPlainFormsCases());
}

TEST(NotationPropertyKeywords, TermForms) { runCases(propertyKeywordsTermFormsCases()); }

TEST(NotationPropertyKeywords, Errors) { runCases(propertyKeywordsErrorsCases()); }

TEST(NotationCertifiableTopLevel, PropertyAndFormulaReadings) {
  runCases(certifiableTopLevelPropertyAndFormulaReadingsCases());
}

TEST(NotationCertifiableTopLevel, Errors) { runCases(certifiableTopLevelErrorsCases()); }

// Rewrite-system numbers beyond the machine integers are rejected at the
// number instead of being taken modulo 2^64.
TEST(NotationNumbers, OutOfRangeIsAnErrorAtTheNumber) {
  runCases(numbersOutOfRangeIsAnErrorAtTheNumberCases());
}

TEST(NotationText, InvalidUtf8IsAFatalError) {
  try {
    (void)parseFormulaPrime(std::string("forall x (x \xff x)"));
    // FAIL() records the failure and returns from the test without throwing, so the handler below
    // does not see it.
    FAIL() << "no error";
  } catch (const FatalError& e) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test: 0
    // on a match, npos otherwise.
    EXPECT_EQ(std::string(e.what()).rfind("<formula>: invalid UTF-8 text", 0), 0u) << e.what();
  }
}

// A million nested parentheses, signs, quantifiers or restrictions end with
// a parse error, not with an exhausted stack.
TEST(NotationNesting, VeryDeepInputIsAParseError) {
  for (const std::string& t : tooDeepTexts()) {
    parsing::Result<Formula> r = parseFormulaPrime(t);
    ASSERT_FALSE(r) << t.substr(0, 20);
    // Asserted before the next line, which indexes the first message.
    ASSERT_EQ(r.error().messages.size(), 1u);
    EXPECT_EQ(r.error().messages[0].text.rfind("input nested too deeply", 0), 0u)
        << r.error().messages[0].text;
  }
}

TEST(NotationNesting, DeepButBoundedInputIsRead) {
  // Must equal the nesting depth of the texts: the loops strip this many nodes, and the first
  // expected rendering names index n - 1 = 1999, the outermost variable seen from inside the
  // innermost quantifier.
  const int n = 2000;
  const std::vector<std::string> texts = deepButBoundedTexts();
  parsing::Result<Formula> r = parseFormulaPrime(texts[0]);
  ASSERT_TRUE(r);
  Formula f = r.value();
  for (int i = 0; i < n; ++i)
    f = f.get<formula::FForall>().f;
  EXPECT_EQ(render(f), "FRR2 (R2Step [Fwd 0]) 1999 0");

  r = parseFormulaPrime(texts[1]);
  ASSERT_TRUE(r);
  // The second text has one quantifier above n negations, so its variable stays at index 0 however
  // deep the atom lies.
  f = r.value().get<formula::FForall>().f;
  for (int i = 0; i < n; ++i)
    f = f.get<formula::FNot>().f;
  EXPECT_EQ(render(f), "FRR2 (R2Step [Fwd 0]) 0 0");
}
} // namespace
} // namespace quorlin::notation
