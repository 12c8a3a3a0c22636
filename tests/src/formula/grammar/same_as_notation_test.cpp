// `qelmFormula` under a host whose environment read yields a fixed extension
// function answers exactly what the notation's `parseFormula` answers (the
// same value, or the same error position and messages) on every example and
// malformed input of the notation's tests.
#include "src/formula/grammar/generic.hpp"
#include "src/formula/notation/notation.hpp"
#include "src/formula/notation/operators.hpp"
#include "tests/src/formula/notation/notation_cases.hpp"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

namespace quorlin::notation {
namespace {

namespace P = quorlin::parsing;
using model::Formula;

std::string show(const P::Result<Formula>& r) {
  return r ? model::render(r.value()) : P::renderParseError(r.error());
}

// The host starts at line 1, column 1 under the run entries' source name and
// nesting limit; `env` is the run's environment, which only the run-
// environment host looks at.
P::Result<Formula> runQelm(const Host& host, const std::string& text, std::any env) {
  return P::runParser(qelmFormula(host), P::decodeInput(std::string(sourceName), text),
                      std::move(env), P::RunOptions{formulaNestingLimit});
}

void expectSame(const ExtensionFunction& ext, const std::string& text, bool bothHosts = true) {
  P::Result<Formula> expected = parseFormula(ext, text);
  std::vector<std::pair<const char*, P::Result<Formula>>> got;
  got.emplace_back("constant host", runQelm(constantHost(ext), text, {}));
  if (bothHosts) got.emplace_back("run-environment host", runQelm(runEnvironmentHost(), text, ext));
  for (const auto& [host, r] : got) {
    ASSERT_EQ(r.ok(), expected.ok()) << host << ", text: " << text.substr(0, 60) << "\n"
                                     << show(r) << "\n"
                                     << show(expected);
    if (r)
      EXPECT_EQ(r.value(), expected.value()) << host << ", text: " << text;
    else
      EXPECT_EQ(r.error(), expected.error()) << host << ", text: " << text.substr(0, 60) << "\n"
                                             << show(r) << "\n"
                                             << show(expected);
  }
}

const std::vector<std::pair<const char*, ExtensionFunction>>& extensionFunctions() {
  static const std::vector<std::pair<const char*, ExtensionFunction>> fs = {
      {"constant 2", defaultExtensionFunction()},
      {"distinct", cases::distinctCount},
      {"zero and negative", [](Property p) -> model::Int { return p == Property::CR ? 0 : -7; }},
  };
  return fs;
}

TEST(GenericGrammarSameAsNotation, EveryTableText) {
  std::size_t texts = 0;
  for (const cases::NamedTable& table : cases::allTables()) {
    for (const cases::Case& c : table.cases) {
      for (const auto& [name, ext] : extensionFunctions()) {
        SCOPED_TRACE(std::string(table.name) + ", " + name);
        expectSame(ext, c.text);
      }
      ++texts;
    }
  }
  EXPECT_GT(texts, 100u);
}

// Texts the tables leave out: white space only, text after a formula, open
// forms in every position, forms that fall back from the term-property
// group, and invalid starts.
TEST(GenericGrammarSameAsNotation, FurtherTexts) {
  const std::vector<std::string> texts = {
      "   ",
      "\t\n",
      "CR x",
      "CR & SN",
      "(CR)",
      "[0, 1] CR",
      "[0] CR & SN",
      "UNC",
      "UN",
      "UN(->)",
      "UN(->, x)",
      "forall x (UN(->, x))",
      "forall x (UN(->))",
      "forall x (CR(y))",
      "forall x (SCR(-> x))",
      "forall x (diamond(->*, x) & diamond & Gdiamond(-> & <-))",
      "forall x (Inf(->*, x))",
      "forall x (Inf(->* x))",
      "forall x (CR (x) & NF(x) & NFP & WN(x) & SN)",
      "forall x, y (x (-> & <-) y)",
      "forall x, y (x y)",
      "forall x (x ->",
      "forall x ()",
      "forall (x -> x)",
      "Forall x (x -> x)",
      "forall x (x -> x) <= forall x (x -> x)",
      "Com([0],[1]) & LCom([1],[0]) & GCom([0],[1])",
      "Com([0],[1]",
      "SCR(-||->) | WCR(⇻) | GSCR",
      "~",
      "CR &",
      "CR & & SN",
      "CR => | SN",
      "[0,] CR",
      "[-1] CR",
      "[0] ~ CR",
      "\u00a0CR\u3000",
      "CR\u2028",
  };
  for (const std::string& text : texts)
    for (const auto& [name, ext] : extensionFunctions()) {
      SCOPED_TRACE(name);
      expectSame(ext, text);
    }
}

// Every spelling of every relation operator, in a relation atom, in a
// relation expression and where an operand is missing.
TEST(GenericGrammarSameAsNotation, EveryRelationOperatorSpelling) {
  std::size_t spellings = 0;
  for (const RelationOperatorRow& row : relationOperatorTable())
    for (std::string_view sv : row.spellings) {
      const std::string op(sv);
      for (const std::string& text :
           {"forall x, y (x " + op + " y)", "forall x, y (x" + op + "y & y " + op + " \n x)",
            "forall x (diamond(~" + op + " | (" + op + " <=> " + op + "), x))",
            "Gdiamond(" + op + ")", "forall x, y (x " + op + ")", "forall x (Inf(" + op + " x))"})
        expectSame(defaultExtensionFunction(), text);
      ++spellings;
    }
  EXPECT_EQ(spellings, 99u);
}

// Deep input ends with the same nesting error at the same place; deep but
// bounded input is read to the same value.
TEST(GenericGrammarSameAsNotation, DeepTexts) {
  for (const std::string& text : cases::tooDeepTexts())
    expectSame(defaultExtensionFunction(), text, /*bothHosts=*/false);
  for (const std::string& text : cases::deepButBoundedTexts())
    expectSame(defaultExtensionFunction(), text, /*bothHosts=*/false);
}

} // namespace
} // namespace quorlin::notation
