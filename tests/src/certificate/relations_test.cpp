/*
 * Runs the RR1, RR2 and GTT relation parsers on short certificate texts and checks what comes out.
 * Well-formed texts go through expectValue, which compares the model value built; malformed ones
 * go through errorOf, which yields the rendered error, compared as a whole with its line and
 * column. Where an error lists the keywords of a table, the expected text is built from the
 * reader's own table. The relation kinds nest in one another, so many rows for one parser exercise
 * the others too.
 */
#include "support.hpp"

#include <vector>

namespace quorlin::readers::cert::test {
namespace {

using namespace quorlin::model;

// T is the result type of the parser under test. expectValue deduces its type from both the parser
// and the expected value, so a table needs the exact model type, RR2_rel or RR1_rel.
template <class T>
struct Row {
  std::string_view text;
  T expected;
};

// expectValue does not ask for the end of the text, so a row proves the value built but not what
// may follow the closing parenthesis. Two spellings may share one value: "step!" and "stepsnf"
// both give R2StepsNF.
TEST(CertificateRelations, Rr2FormsBuildTheirConstructors) {
  const std::vector<Row<RR2_rel>> rows = {
      {"(step (0))", R2Step({Fwd(0)})},
      // A keyword that is a prefix of another never hides it, whichever comes first.
      {"(step= (0))", R2StepEq({Fwd(0)})},
      {"(step+ (0))", R2Steps({Fwd(0)})},
      {"(step* (0))", R2StepsEq({Fwd(0)})},
      {"(step! (0))", R2StepsNF({Fwd(0)})},
      {"(stepsnf (0))", R2StepsNF({Fwd(0)})},
      {"(parallel-step (0))", R2ParStep({Fwd(0)})},
      {"(root-step (0))", R2RootStep({Fwd(0)})},
      {"(root-step= (0))", R2RootStepEq({Fwd(0)})},
      {"(root-step+ (0))", R2RootSteps({Fwd(0)})},
      {"(root-step* (1))", R2RootStepsEq({Fwd(1)})},
      {"(non-root-step (0))", R2NonRootStep({Fwd(0)})},
      {"(non-root-step= (0))", R2NonRootStepEq({Fwd(0)})},
      {"(non-root-step+ (0))", R2NonRootSteps({Fwd(0)})},
      {"(non-root-step* (0))", R2NonRootStepsEq({Fwd(0)})},
      {"(meet (0))", R2Meet({Fwd(0)})},
      {"(join (0 1-))", R2Join({Fwd(0), Bwd(1)})},
      // References: "-" touches the digits; leading zeros; white space where tokens meet.
      {"(step (0-))", R2Step({Bwd(0)})},
      {"(step (00 7))", R2Step({Fwd(0), Fwd(7)})},
      {"(step(2- \n 3))", R2Step({Bwd(2), Fwd(3)})},
      {"(equality)", R2Eq},
      {"( equality )", R2Eq},
      {"(reflcl (equality))", R2Reflc(R2Eq)},
      {"(id (terms))", R2Diag(R1Terms)},
      {"(product (terms) (nf (0)))", R2Prod(R1Terms, R1NF({Fwd(0)}))},
      {"(inverse (step (0)))", R2Inv(R2Step({Fwd(0)}))},
      {"(union (equality) (step (0)))", R2Union(R2Eq, R2Step({Fwd(0)}))},
      {"(inter (equality) (step (0)))", R2Inter(R2Eq, R2Step({Fwd(0)}))},
      {"(diff (equality) (step (0)))", R2Diff(R2Eq, R2Step({Fwd(0)}))},
      {"(comp(step (0))(step (1)))", R2Comp(R2Step({Fwd(0)}), R2Step({Fwd(1)}))},
      {"(gtt (gtc (root-step (0 1-))) non-root strictparallel)",
       R2GTT(GTrancl(ARoot({Fwd(0), Bwd(1)})), PNonRoot, EStrictParallel)},
      {"(gtt (gcomp (inverse (gstep+ (0))) (gstep+ (0))) >= >=)",
       R2GTT(GComp(GInv(GSteps({Fwd(0)})), GSteps({Fwd(0)})), PAny, EParallel)},
      {"(gtt (aunion (atc (root-step (0))) (acomp (root-step (0)) (root-step (1)))) e 1)",
       R2GTT(AUnion(ATrancl(ARoot({Fwd(0)})), AComp(ARoot({Fwd(0)}), ARoot({Fwd(1)}))), PRoot,
             ESingle)},
  };
  for (const auto& row : rows)
    expectValue(rr2Rel(), row.text, row.expected);
}

// The split must come from the tokens themselves. ">>=" is read as ">" (PNonRoot) and then ">="
// (EParallel), while ">= >=" must give PAny: taking ">" first there would leave "=" where a step
// kind is due.
TEST(CertificateRelations, StepPositionsAndKindsNeedNoDelimiter) {
  struct Case {
    std::string_view tokens;
    Pos_step pos;
    Ext_step ext;
  };
  const std::vector<Case> cases = {
      {"e 1", PRoot, ESingle},
      {"root single", PRoot, ESingle},
      {"> >", PNonRoot, EStrictParallel},
      {">= >=", PAny, EParallel},
      {">>=", PNonRoot, EParallel},
      {"non-root parallel", PNonRoot, EParallel},
      {"anysingle", PAny, ESingle},
      {"any strictparallel", PAny, EStrictParallel},
      {"e>", PRoot, EStrictParallel},
  };
  for (const Case& c : cases) {
    // The view is copied into a string because + does not join a string and a string_view. The
    // closing parenthesis follows the step kind directly, so the kind must also end without white
    // space.
    const std::string text = "(gtt (root-step (0)) " + std::string(c.tokens) + ")";
    expectValue(rr2Rel(), text, R2GTT(ARoot({Fwd(0)}), c.pos, c.ext));
  }
}

// RR1 and RR2 forms contain each other: "inf", "fin" and "proj" take an RR2 relation, and
// "product" inside it takes RR1 relations again.
TEST(CertificateRelations, Rr1FormsBuildTheirConstructors) {
  const std::vector<Row<RR1_rel>> rows = {
      {"(terms)", R1Terms},
      {"(nf (0 1))", R1NF({Fwd(0), Fwd(1)})},
      {"(inf (step+ (0-)))", R1Inf(R2Steps({Bwd(0)}))},
      {"(fin (equality))", R1Fin(R2Eq)},
      // The projection index is kept as written.
      {"(proj 2 (product (terms) (nf (0 1))))", R1Proj(2, R2Prod(R1Terms, R1NF({Fwd(0), Fwd(1)})))},
      {"(proj 1(equality))", R1Proj(1, R2Eq)},
      {"(union (terms) (terms))", R1Union(R1Terms, R1Terms)},
      {"(inter (terms) (nf (0)))", R1Inter(R1Terms, R1NF({Fwd(0)}))},
      {"(diff (terms) (inf (step+ (0-))))", R1Diff(R1Terms, R1Inf(R2Steps({Bwd(0)})))},
  };
  for (const auto& row : rows)
    expectValue(rr1Rel(), row.text, row.expected);
}

// The parser that is called picks the keyword table, so "root-step" becomes ARoot under gttRel and
// R2RootStep under rr2Rel.
TEST(CertificateRelations, TheSameKeywordMeansWhatItsPositionSays) {
  expectValue(gttRel(), "(root-step (0))", ARoot({Fwd(0)}));
  expectValue(rr2Rel(), "(root-step (0))", R2RootStep({Fwd(0)}));
  expectValue(gttRel(), "(inverse (root-step (0)))", GInv(ARoot({Fwd(0)})));
  // "terms" is no relation between two terms: the union of two term sets is an RR1 form only.
  EXPECT_EQ(errorOf(rr2Rel(), "(union (terms) (terms))"),
            at(1, 9, "unexpected \"t\"\n" + expectingAfter("white space", rr2Keywords())));
}

TEST(CertificateRelations, MalformedRelationsReportWhereAndWhat) {
  struct Case {
    std::string_view text;
    std::string error;
  };
  // Columns count from 1, and a failed word is reported at its start. In "(gtt (root-step (0)) ro
  // 1)" the word "ro" starts at column 22, so the error lies there although the unexpected space
  // is at column 24.
  const std::vector<Case> cases = {
      {"x", at(1, 1, "unexpected \"x\"\nexpecting RR2 relation")},
      {"(equalityx)", at(1, 10, "unexpected \"x\"\nexpecting space")},
      {"(step (0 -))", at(1, 10, "unexpected \"-\"\nexpecting space, digit or \")\"")},
      {"(step ())", at(1, 8, "unexpected \")\"\nexpecting white space or digit")},
      {"(step (x))", at(1, 8, "unexpected \"x\"\nexpecting white space or digit")},
      {"(step (0)", at(1, 10, "unexpected end of input\nexpecting white space or \")\"")},
      // A partial "root" fails after consuming: the position label does not apply.
      {"(gtt (root-step (0)) ro 1)", at(1, 22, "unexpected \" \"\nexpecting \"root\"")},
      {"(gtt (root-step (0)) an 1)", at(1, 22, "unexpected \" \"\nexpecting \"any\"")},
      {"(gtt (root-step (0)) x 1)",
       at(1, 22, "unexpected \"x\"\nexpecting space or Step Position")},
      {"(gtt (root-step (0)) any x)",
       at(1, 26,
          "unexpected \"x\"\nexpecting space, \"1\", \"single\", \">=\", \"parallel\", \">\" or "
          "\"strictparallel\"")},
      // No label names a GTT expression.
      {"(gtt x any 1)", at(1, 6, "unexpected \"x\"\nexpecting space or \"(\"")},
      {"(gtt (step (0)) e 1)",
       at(1, 7, "unexpected \"s\"\n" + expectingAfter("white space", gttKeywords()))},
      {"(product (terms) x)", at(1, 18, "unexpected \"x\"\nexpecting space or RR1 relation")},
      // A relation number too large for the machine integer would name another system.
      {"(step (0 18446744073709551616-))",
       at(1, 10,
          "number too large: 18446744073709551616 (the largest number allowed is "
          "9223372036854775807)")},
  };
  // If a malformed text were accepted, errorOf would return "<no error>", so the case fails as a
  // plain mismatch that shows the text.
  for (const Case& c : cases)
    EXPECT_EQ(errorOf(rr2Rel(), c.text), c.error) << c.text;

  EXPECT_EQ(errorOf(rr1Rel(), "(proj 3 (equality))"),
            at(1, 7, "unexpected \"3\"\nexpecting space, \"1\" or \"2\""));
  // "inf" needs an RR2 relation, so the error lists the RR2 keywords although rr1Rel was called.
  EXPECT_EQ(errorOf(rr1Rel(), "(inf (terms))"),
            at(1, 7, "unexpected \"t\"\n" + expectingAfter("white space", rr2Keywords())));
}

// The pieces the forms are made of, on their own: a reference's digits, its direction and the
// white space behind it; the term-set table in its trial order.
TEST(CertificateRelations, ReferencesAndTheTermSetTable) {
  expectValue(trsRef(), "12- ", Bwd(12));
  expectValue(trsRef(), "3\n", Fwd(3));
  // The expected value must be a char32_t to match the parser's type; a failure message would show
  // it as the number 55.
  expectValue(digitChar(), "7", char32_t{U'7'});
  EXPECT_EQ(errorOf(digitChar(), "x"), at(1, 1, "unexpected \"x\"\nexpecting digit"));
  // The direction mark follows the digits at once.
  EXPECT_EQ(errorOf(trsRef() << parsing::eof(), "3 -"),
            at(1, 3, "unexpected '-'\nexpecting space or end of input"));
  std::vector<std::string> words;
  for (const auto& entry : rr1Keywords())
    words.push_back(entry.keyword);
  // The order is spelled out here because expectingAfter follows the table itself, so a reordered
  // table would go unnoticed in the error tests. The outer parentheses keep the macro from
  // splitting its argument at the commas in the braces.
  EXPECT_EQ(words, (std::vector<std::string>{"terms", "nf", "inf", "proj", "union", "inter", "diff",
                                             "fin"}));
}
} // namespace
} // namespace quorlin::readers::cert::test
