/*
 * Checks the certificate grammar on texts ranging from a single claim to a million levels of
 * nesting, and on example files from the source tree. Valid texts are compared with values built
 * through the model's constructors, malformed ones with their error text and position. The small
 * value checks and certificateError use the certificate() parser directly, while readOk and the
 * tests of excessive depth and bad encoding go through parseCertificateText.
 */
#include "support.hpp"

#include "base/fatal.hpp"

#include <fstream>
#include <sstream>
#include <vector>

namespace quorlin::readers::cert::test {
namespace {

using namespace quorlin::model;

// Binary mode keeps line ends and bytes as they are in the file. If the file cannot be opened, a
// failure is recorded and the result is an empty text, since EXPECT_TRUE does not leave the
// function.
std::string readExample(const std::string& name) {
  std::ifstream in(std::string(QUORLIN_SOURCE_DIR) + "/examples/certificates/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Certificate readOk(std::string_view text) {
  parsing::Result<Certificate> r = parseCertificateText(text);
  if (!r) {
    ADD_FAILURE() << text << "\n" << parsing::renderParseError(r.error());
    return Certificate({}, Empty, -1);
  }
  return r.value();
}

std::string certificateError(std::string_view text) { return errorOf(certificate(), text); }

TEST(Certificate, TheSmallestCertificateIsOneClaimItem) {
  expectValue(certificate(), "(empty 0)", Certificate({}, Empty, 0));
  expectValue(certificate(), "(nonempty 7)", Certificate({}, Nonempty, 7));
  // The claim word may touch its number.
  expectValue(certificate(), "(empty0)", Certificate({}, Empty, 0));
  // White space, line breaks included, may stand before and after the parentheses, while the
  // number still follows its word directly.
  expectValue(certificate(), "\n ( nonempty12 ) \n", Certificate({}, Nonempty, 12));
}

TEST(Certificate, StepsHoldIndexInferenceFormulaAndSizes) {
  // The same form (rr1 (terms) 0) is written twice in the text because it is read once as an
  // inference and once as a formula, which gives two different model values, IRR1 and FRR1.
  const Step step{0, IRR1(R1Terms, 0), FRR1(R1Terms, 0), {Size(3, 4, 5)}};
  const Certificate expected({step}, Empty, 0);
  expectValue(certificate(), "(0 (rr1 (terms) 0) (rr1 (terms) 0) (size 3 4 5))\n(empty 0)\n",
              expected);
  // No white space is needed between items, nor between the index and the inference.
  expectValue(certificate(), "(0(rr1 (terms) 0)(rr1 (terms) 0)(size 3 4 5))(empty 0)", expected);

  // Zero or several size forms, in text order; indices are not checked here.
  expectValue(certificate(),
              "(3 (not 5) (true)) (3 (nnf 0) (false) (size 1 2 3) (size 4 5 6)) (nonempty 9)",
              Certificate({Step{3, INot(5), FTrue, {}},
                           Step{3, INNFPlus(0), FFalse, {Size(1, 2, 3), Size(4, 5, 6)}}},
                          Nonempty, 9));
}

TEST(Certificate, MalformedCertificatesReportWhereAndWhat) {
  struct Case {
    std::string_view text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"", at(1, 1, "unexpected end of input\nexpecting white space or \"(\"")},
      {" \n ", at(2, 2, "unexpected end of input\nexpecting space or \"(\"")},
      // An item that begins with neither a digit nor a claim word.
      {"(Empty 0)",
       at(1, 2,
          "unexpected \"E\"\nexpecting white space, Inference Step, \"empty\" or \"nonempty\"")},
      {"( non-empty 0)",
       at(1, 3, "unexpected \"n\"\nexpecting space, Inference Step, \"empty\" or \"nonempty\"")},
      // No claim item.
      {"(0 (not 0) (true))", at(1, 19, "unexpected end of input\nexpecting white space or \"(\"")},
      // Anything after the claim item.
      {"(empty 0) x", at(1, 11, "unexpected 'x'\nexpecting space or end of input")},
      {"(empty 0)(empty 0)", at(1, 10, "unexpected '('\nexpecting white space or end of input")},
      {"(empty 0)\n(0 (not 0) (true))",
       at(2, 1, "unexpected '('\nexpecting space or end of input")},
      // A claim word without its number.
      {"(empty)", at(1, 7, "unexpected \")\"\nexpecting white space or digit")},
      {"(nonempty x)", at(1, 11, "unexpected \"x\"\nexpecting space or digit")},
      // After the formula of a step only size forms may follow.
      {"(0 (not 0) (true) x)", at(1, 19, "unexpected \"x\"\nexpecting space, Size Info or \")\"")},
      {"(0 (not 0) (true) (sise 1 2 3))", at(1, 20, "unexpected \"s\"\nexpecting \"size\"")},
      {"(0 (not 0) (true) (true))",
       at(1, 20, "unexpected \"t\"\nexpecting white space or \"size\"")},
      {"(0 (not 0) (true) (size 1 2))",
       at(1, 28, "unexpected \")\"\nexpecting digit or white space")},
      {"(0 (not 0) (true) (size 1 2 3 4))",
       at(1, 31, "unexpected \"4\"\nexpecting space or \")\"")},
      // An item that begins with a digit is a step; the claim is not tried.
      {"(0 empty 0)", at(1, 4, "unexpected \"e\"\nexpecting space or Inference")},
      {"(0 (not 0))", at(1, 11, "unexpected \")\"\nexpecting white space or Formula")},
      // Errors inside a step's forms come through unchanged.
      {"(0 (rr2 (step (0)) 0 1) (rr2 (step ()) 0 1)) (empty 0)",
       at(1, 37, "unexpected \")\"\nexpecting white space or digit")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(certificateError(c.text), c.error) << c.text;
}

// Numbers beyond 2^63 - 1 would otherwise wrap around and name another step or system.
TEST(Certificate, NumbersTooLargeForTheMachineIntegerAreParseErrors) {
  // The number is 2^64, which would become 0 if reduced to 64 bits. As 0 is a usable index, a
  // wrapped value would go unnoticed.
  const std::string tooLarge =
      "number too large: 18446744073709551616 (the largest number allowed is "
      "9223372036854775807)";
  // The column is that of the number's first digit: "(empty " takes seven columns, so the digits
  // begin in column 8. The rows place the number in the claim, a step's index, an inference, a
  // nested list and a relation inside the formula.
  for (auto [text, column] : std::vector<std::pair<std::string_view, int>>{
           {"(empty 18446744073709551616)", 8},
           {"(18446744073709551616 (not 0) (true)) (empty 0)", 2},
           {"(1 (not 18446744073709551616) (true)) (empty 0)", 9},
           {"(1 (and (0 18446744073709551616)) (true)) (empty 0)", 12},
           {"(1 (not 0) (rr1 (nf (18446744073709551616)) 0)) (empty 0)", 22},
       }) {
    EXPECT_EQ(certificateError(text), at(1, column, tooLarge)) << text;
  }
}

TEST(Certificate, ExampleFilesReadWhole) {
  const Certificate nf = readOk(readExample("normal-form-exists.cert"));
  // The second step puts an exists around the very formula that the first step states.
  const Formula exists = FExists(FRR1(R1NF({Fwd(0)}), 0));
  EXPECT_TRUE(
      nf == Certificate({Step{0, IRR1(R1NF({Fwd(0)}), 0), FRR1(R1NF({Fwd(0)}), 0), {Size(3, 2, 0)}},
                         Step{1, IExists(0), exists, {Size(3, 2, 0)}}},
                        Nonempty, 1))
      << render(nf);

  const Certificate lc = readOk(readExample("local-confluence.cert"));
  // ASSERT_EQ ends the test when the count is wrong, so the indexing below stays in range.
  ASSERT_EQ(lc.steps().size(), 8U);
  EXPECT_EQ(lc.claim(), Empty);
  EXPECT_EQ(lc.concludingIndex(), 7);
  // A peak is an inverse step followed by a step, which relates two terms reached from a common
  // one. The last formula says of two such terms that they form no peak or can be joined, so the
  // implication is written with not and or.
  const RR2_rel peak = R2Comp(R2Inv(R2Step({Fwd(0)})), R2Step({Fwd(0)}));
  const RR2_rel join = R2Join({Fwd(0)});
  EXPECT_TRUE(lc.steps()[3].inference == IAnd({0, 2}));
  EXPECT_TRUE(lc.steps()[7].formula ==
              FForall(FForall(FOr({FNot(FRR2(peak, 0, 1)), FRR2(join, 0, 1)}))))
      << render(lc.steps()[7].formula);
  // The grammar accepts indices in whatever order they come, so the numbering of the example is
  // checked here.
  for (std::size_t i = 0; i < lc.steps().size(); ++i)
    EXPECT_EQ(lc.steps()[i].index, Int(i));

  // Tab-indented, with a GTT relation, a projection and a distributivity step.
  const Certificate two = readOk(readExample("two-systems-replace.cert"));
  ASSERT_EQ(two.steps().size(), 8U);
  EXPECT_EQ(two.claim(), Nonempty);
  EXPECT_EQ(two.concludingIndex(), 7);
  const RR2_rel gtt = R2GTT(GTrancl(ARoot({Fwd(0), Bwd(1)})), PNonRoot, EStrictParallel);
  EXPECT_TRUE(two.steps()[0].formula == FRR2(gtt, 0, 1));
  // The two size forms are compared as a list, so their order in the text matters.
  EXPECT_TRUE(two.steps()[0].infos == (List<Info>{Size(4, 10, 2), Size(3, 7, 2)}));
  EXPECT_TRUE(two.steps()[2].inference == IRename(1, {1}));
  EXPECT_TRUE(two.steps()[6].inference == IRepl(EDistribAndOr, {0}, 5));
}

TEST(Certificate, ErrorsNameTheCertificateAndTheLine) {
  std::string text = readExample("local-confluence.cert");
  // Seven characters replace seven, so positions elsewhere in the file stay the same. The example
  // must contain "(nnf 6)": otherwise find returns npos and replace throws std::out_of_range.
  text.replace(text.find("(nnf 6)"), 7, "(nnf x)");
  // The position depends on the layout of the example file, so adding or removing a line above
  // that step changes the expected line number.
  EXPECT_EQ(certificateError(text), at(25, 9, "unexpected \"x\"\nexpecting space or digit"));
}

TEST(Certificate, ManyStepsAreReadWithoutNesting) {
  std::string text;
  // Steps stand side by side, so a large number of them must not count as depth or run into the
  // nesting limit.
  const int n = 20000;
  for (int i = 0; i < n; ++i)
    text += "(" + std::to_string(i) + " (not " + std::to_string(i) + ") (true) (size 1 1 1))\n";
  text += "(empty " + std::to_string(n - 1) + ")";
  const Certificate c = readOk(text);
  ASSERT_EQ(c.steps().size(), std::size_t(n));
  EXPECT_EQ(c.steps().back().index, n - 1);
  EXPECT_TRUE(c.steps().back().inference == INot(n - 1));
}

// Deep nesting is read up to the parsing layer's limit and stops with a clear error beyond it,
// never by exhausting the stack.
TEST(Certificate, DeepNestingReadsOrStopsWithAClearError) {
  // Wraps (true) in the given number of negations and closes them all again. The parenthesis added
  // last ends the step.
  auto nestedNots = [](std::size_t depth) {
    std::string text = "(0 (not 0) ";
    for (std::size_t i = 0; i < depth; ++i)
      text += "(not ";
    text += "(true)";
    text += std::string(depth, ')');
    return text + ") (empty 0)";
  };
  const Certificate c = readOk(nestedNots(5000));
  Formula f = c.steps()[0].formula;
  std::size_t depth = 0;
  // Removes one negation per turn and stops at (true), so the count shows whether a level was
  // lost.
  while (const auto* n = f.get_if<formula::FNot>()) {
    f = n->f;
    ++depth;
  }
  EXPECT_EQ(depth, 5000U);

  // The inverses are left unclosed on purpose: the depth error must come first, while the opening
  // forms are still being read, so the missing end of the text plays no part.
  std::string inverses = "(0 (not 0) (rr2 ";
  for (int i = 0; i < 1000000; ++i)
    inverses += "(inverse ";
  inverses += "(equality)";
  for (const std::string& text : {nestedNots(1000000), inverses}) {
    parsing::Result<Certificate> r = parseCertificateText(text);
    ASSERT_FALSE(r.ok());
    const std::string error = parsing::renderParseError(r.error());
    // rfind with start 0 can match at the very beginning and nowhere else, which makes this a
    // prefix test. The column is left out because it depends on where the limit strikes.
    EXPECT_EQ(error.rfind("\"Certificate\" (line 1, column ", 0), 0U) << error;
    EXPECT_NE(error.find("input nested too deeply"), std::string::npos) << error;
  }
}

TEST(Certificate, TextThatIsNotUtf8IsAFatalError) {
  // The byte ff cannot occur in UTF-8. It follows a complete claim, so a finished certificate does
  // not excuse bad encoding, and the failure is thrown instead of being returned as a parse error.
  EXPECT_THROW(parseCertificateText("(empty 0)\xff"), FatalError);
}

} // namespace
} // namespace quorlin::readers::cert::test
