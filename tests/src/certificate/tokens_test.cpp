#include "support.hpp"

#include <limits>
#include <vector>

namespace quorlin::readers::cert::test {
namespace {

using model::Size;

TEST(CertificateTokens, SizeFormAcceptsWhiteSpaceWhereverTokensMeet) {
  for (std::string_view text :
       {"(size 1 2 3)", "( size 1 2 3 )", "(size\t1\n2\r\n3 )", "(size 1 2 3)\n", "(size1 2 3)",
        "(size\u00a01\u30002 3)"}) { // no-break and ideographic space
    expectValue(sizeInfo(), text, Size(1, 2, 3));
  }
}

TEST(CertificateTokens, NumbersAreDecimalDigitRuns) {
  expectValue(natural(), "007", Int{7});
  expectValue(natural(), "9223372036854775807", std::numeric_limits<Int>::max());
  EXPECT_EQ(errorOf(natural(), "-1"), at(1, 1, "unexpected \"-\"\nexpecting digit"));
  // 1.5 is the number 1 followed by an unexpected full stop.
  EXPECT_EQ(errorOf(sizeInfo(), "(size 1.5 2 3)"),
            at(1, 8, "unexpected \".\"\nexpecting digit or white space"));
  // Two numbers need white space between them.
  EXPECT_EQ(errorOf(sizeInfo(), "(size 12 3)"),
            at(1, 11, "unexpected \")\"\nexpecting digit or white space"));
}

// A digit run beyond 2^63 - 1 must not wrap around into another (possibly valid) index.
TEST(CertificateTokens, NumbersBeyondTheSigned64BitRangeAreRejectedAtTheirFirstDigit) {
  EXPECT_EQ(errorOf(natural(), "9223372036854775808"),
            at(1, 1,
               "number too large: 9223372036854775808 (the largest number allowed is "
               "9223372036854775807)"));
  // 2^64 + 1 would read as 1 if taken modulo 2^64.
  EXPECT_EQ(errorOf(sizeInfo(), "(size 1\n  18446744073709551617 3)"),
            at(2, 3,
               "number too large: 18446744073709551617 (the largest number allowed is "
               "9223372036854775807)"));
  // Leading zeros do not count.
  expectValue(natural(), "000000000000000000000000000042", Int{42});
  // A very long run is shown by its beginning and its length.
  EXPECT_EQ(errorOf(natural(), std::string(100, '9')),
            at(1, 1,
               "number too large: 999999999999999999999999... (100 digits) (the largest "
               "number allowed is 9223372036854775807)"));
}

TEST(CertificateTokens, KeywordsNeedADelimiterBehindThem) {
  // A parenthesis directly behind a keyword is a delimiter.
  expectValue(inferenceForm(), "(and(0 1))", model::IAnd({0, 1}));
  expectValue(inferenceForm(), "(not\t3 )", model::INot(3));
  // A digit is not: the error lies behind the keyword and expects white space.
  EXPECT_EQ(errorOf(inferenceForm(), "(not3)"), at(1, 5, "unexpected \"3\"\nexpecting space"));
  // Nor is the end of the text.
  EXPECT_EQ(errorOf(inferenceForm(), "(not"), at(1, 5, "unexpected end of input\nexpecting space"));
}

TEST(CertificateTokens, AFormWithoutAKnownKeywordListsTheWholeTableInTrialOrder) {
  // Letter case counts.
  EXPECT_EQ(errorOf(inferenceForm(), "(Not 3)"),
            at(1, 2, "unexpected \"N\"\n" + expectingAfter("white space", inferenceKeywords())));
  EXPECT_EQ(errorOf(inferenceForm(), "()"),
            at(1, 2, "unexpected \")\"\n" + expectingAfter("white space", inferenceKeywords())));
  EXPECT_EQ(errorOf(inferenceForm(), "( \n )"),
            at(2, 2, "unexpected \")\"\n" + expectingAfter("space", inferenceKeywords())));
}

TEST(CertificateTokens, ParenthesisedListsHoldAtLeastOneElement) {
  EXPECT_EQ(errorOf(trsList(), "()"), at(1, 2, "unexpected \")\"\nexpecting white space or digit"));
  EXPECT_EQ(errorOf(trsList(), "( )"), at(1, 3, "unexpected \")\"\nexpecting space or digit"));
}

TEST(CertificateTokens, PositionsCountTabsToTheNextStopAndCarriageReturnsAsOneColumn) {
  // A tab at column 6 moves to column 9.
  EXPECT_EQ(errorOf(sizeInfo(), "(size\t1 2 x)"),
            at(1, 13, "unexpected \"x\"\nexpecting space or digit"));
  EXPECT_EQ(errorOf(whiteSpace() >> sizeInfo(), "\t(size 1 2 x)"),
            at(1, 19, "unexpected \"x\"\nexpecting space or digit"));
  EXPECT_EQ(errorOf(sizeInfo(), "(size 1\n2\nx 3)"),
            at(3, 1, "unexpected \"x\"\nexpecting space or digit"));
  EXPECT_EQ(errorOf(sizeInfo(), "(size\r1 2 x)"),
            at(1, 11, "unexpected \"x\"\nexpecting space or digit"));
}

TEST(CertificateTokens, OnlyTheListedCharactersAreWhiteSpace) {
  // Line separator and zero-width space are ordinary characters.
  EXPECT_EQ(errorOf(sizeInfo(), "(size 1\u20282 3)"),
            at(1, 8, "unexpected \"\\8232\"\nexpecting digit or white space"));
  EXPECT_EQ(errorOf(sizeInfo(), "(size 1\u200b2 3)"),
            at(1, 8, "unexpected \"\\8203\"\nexpecting digit or white space"));
  // Next line (U+0085) is no white space either.
  EXPECT_EQ(errorOf(sizeInfo(), "(size 1\u00852 3)"),
            at(1, 8, "unexpected \"\\133\"\nexpecting digit or white space"));
}

// The keyword trial looks ahead for the one entry that can match; it must give exactly what
// trying every entry in turn gives, value or error.
TEST(CertificateTokens, KeywordDispatchAgreesWithTryingEveryEntry) {
  std::vector<Parser<model::RR2_rel>> entries;
  for (const auto& e : rr2Keywords())
    entries.push_back(keyword(e.keyword) >> e.arguments);
  const Parser<model::RR2_rel> plain =
      parsing::between(openParen(), closeParen(), parsing::choice(std::move(entries)));
  for (std::string_view text : {"(step (0))",
                                "(step= (0))",
                                "(step=(0))",
                                "(stepx (0))",
                                "(step",
                                "(step=",
                                "(",
                                "()",
                                "( join (1-) )",
                                "(joi (0))",
                                "(join(0)",
                                "(equality)",
                                "(equality(",
                                "(equality x)",
                                "(non-root-step*\n(1))",
                                "(non-root-step*x",
                                "(root-step+ ())",
                                "(gtt (root-step (0)) any single)",
                                "(Step (0))",
                                "(step\u00a0(0))"}) {
    parsing::Result<model::RR2_rel> a = read(rr2Rel(), text);
    parsing::Result<model::RR2_rel> b = read(plain, text);
    ASSERT_EQ(a.ok(), b.ok()) << text;
    if (a.ok())
      EXPECT_TRUE(a.value() == b.value()) << text;
    else
      EXPECT_TRUE(a.error() == b.error()) << text << "\n"
                                          << parsing::renderParseError(a.error()) << "\n"
                                          << parsing::renderParseError(b.error());
  }
}

} // namespace
} // namespace quorlin::readers::cert::test
