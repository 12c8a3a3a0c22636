#include "support.hpp"

#include <vector>

namespace quorlin::readers::cert::test {
namespace {

using namespace quorlin::model;

TEST(CertificateFormulas, FormulaFormsBuildTheirConstructors) {
  struct Row {
    std::string_view text;
    Formula expected;
  };
  const std::vector<Row> rows = {
      {"(true)", FTrue},
      {"( true )", FTrue},
      {"(true )", FTrue},
      {"(false)", FFalse},
      {"(and ((true) (not (false))))", FAnd({FTrue, FNot(FFalse)})},
      {"(and ())", FAnd({})},
      {"(or ( ))", FOr({})},
      {"(or((true)(false)))", FOr({FTrue, FFalse})},
      // The count comes first in the text, the formula first in the value.
      {"(extend-sig 2 (true))", FExtendSig(FTrue, 2)},
      {"(restrict (false) (1 0))", FRestrict(FFalse, {1, 0})},
      {"(restrict (true) (0))", FRestrict(FTrue, {0})},
      {"(forall (exists (rr1 (terms) 0)))", FForall(FExists(FRR1(R1Terms, 0)))},
      {"(rr2 (step (0)) 1 0)", FRR2(R2Step({Fwd(0)}), 1, 0)},
  };
  for (const Row& row : rows)
    expectValue(formulaForm(), row.text, row.expected);
}

TEST(CertificateFormulas, InferenceFormsBuildTheirConstructors) {
  struct Row {
    std::string_view text;
    Inference expected;
  };
  const std::vector<Row> rows = {
      {"(rr1 (terms) 0)", IRR1(R1Terms, 0)},
      {"(rr2 (equality) 0 1)", IRR2(R2Eq, 0, 1)},
      {"(and (0 2 5))", IAnd({0, 2, 5})},
      {"(and ())", IAnd({})},
      {"(or ())", IOr({})},
      {"(or (4))", IOr({4})},
      {"(not 3)", INot(3)},
      {"(exists 2)", IExists(2)},
      {"(rename 3 ())", IRename(3, {})},
      {"(rename 3 (1 0))", IRename(3, {1, 0})},
      {"(nnf 1)", INNFPlus(1)},
      {"(replace distrib-or-and (0 1) 4)", IRepl(EDistribOrAnd, {0, 1}, 4)},
      // The equivalence keyword needs no delimiter behind it.
      {"(replace distrib-and-or(0) 1)", IRepl(EDistribAndOr, {0}, 1)},
  };
  for (const Row& row : rows)
    expectValue(inferenceForm(), row.text, row.expected);
}

TEST(CertificateFormulas, MalformedFormulasReportWhereAndWhat) {
  struct Case {
    std::string_view text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"true", at(1, 1, "unexpected \"t\"\nexpecting Formula")},
      {"(True)", at(1, 2, "unexpected \"T\"\n" + expectingAfter("white space", formulaKeywords()))},
      {"(truex)", at(1, 6, "unexpected \"x\"\nexpecting space")},
      // "true" is accepted, then the form must close.
      {"(true(false))", at(1, 6, "unexpected \"(\"\nexpecting white space or \")\"")},
      // A number where a formula is due: (not 3) is an inference only.
      {"(not 3)", at(1, 6, "unexpected \"3\"\nexpecting space or Formula")},
      // The list of "and" has parentheses of its own.
      {"(and (true) (false))",
       at(1, 7, "unexpected \"t\"\nexpecting white space, Formula or \")\"")},
      {"(restrict (true) ())", at(1, 19, "unexpected \")\"\nexpecting white space or digit")},
      {"(extend-sig (true))", at(1, 13, "unexpected \"(\"\nexpecting space or digit")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf(formulaForm(), c.text), c.error) << c.text;
}

TEST(CertificateFormulas, MalformedInferencesReportWhereAndWhat) {
  struct Case {
    std::string_view text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"3", at(1, 1, "unexpected \"3\"\nexpecting Inference")},
      {"(not (true))", at(1, 6, "unexpected \"(\"\nexpecting space or digit")},
      {"(replace distrib-and-or () 0)",
       at(1, 26, "unexpected \")\"\nexpecting white space or digit")},
      {"(replace distrib-and-orx (0) 1)",
       at(1, 24, "unexpected \"x\"\nexpecting white space or \"(\"")},
      // The second keyword begins with "distrib-or", yet the error lies at the word's start.
      {"(replace distrib-or (0) 1)", at(1, 10, "unexpected \"d\"\nexpecting space or Equivalence")},
      {"(replace (0) 1)", at(1, 10, "unexpected \"(\"\nexpecting space or Equivalence")},
      // A repetition keeps only the expectations of its last, failed, attempt.
      {"(rename 1 (0 x))", at(1, 14, "unexpected \"x\"\nexpecting digit or \")\"")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf(inferenceForm(), c.text), c.error) << c.text;
}

TEST(CertificateFormulas, FormulaReadsOneWholeText) {
  expectValue(formula(), " \n(not (true))\t\n", FNot(FTrue));
  EXPECT_EQ(errorOf(formula(), "(true) x"),
            at(1, 8, "unexpected 'x'\nexpecting space or end of input"));
  EXPECT_EQ(errorOf(formula(), "(true)(true)"),
            at(1, 7, "unexpected '('\nexpecting white space or end of input"));
  EXPECT_EQ(errorOf(formula(), ""),
            at(1, 1, "unexpected end of input\nexpecting white space or Formula"));
}

// The equivalence keyword alone: either spelling with the white space behind it; a partial
// keyword consumes nothing, so the label names what was expected at its start.
TEST(CertificateFormulas, EquivalenceKeywords) {
  expectValue(equivalenceKeyword(), "distrib-and-or ", EDistribAndOr);
  expectValue(equivalenceKeyword(), "distrib-or-and", EDistribOrAnd);
  EXPECT_EQ(errorOf(equivalenceKeyword(), "distrib-"),
            at(1, 1, "unexpected end of input\nexpecting Equivalence"));
}
} // namespace
} // namespace quorlin::readers::cert::test
