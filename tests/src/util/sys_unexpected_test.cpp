#include "src/util/sys_unexpected.hpp"

#include <gtest/gtest.h>

namespace P = quorlin::parsing;
namespace R = quorlin::readers;
using P::Unit;

namespace {

std::string outcome(const P::Parser<Unit>& p, const std::u32string& text) {
  P::Result<Unit> r = P::parseText(p, "<formula>", text);
  return r ? "ok" : P::renderParseError(r.error());
}

TEST(SysUnexpectedAt, FailsExactlyAtTheGivenPosition) {
  const P::SourcePos at{"<formula>", 1, 3};
  const std::string msg = "variable `x': closed formula expected";
  auto unbound = R::sysUnexpectedAt<Unit>(at, msg);
  const std::string rendered =
      "\"<formula>\" (line 1, column 3):\nunexpected variable `x': closed formula expected";
  // Earlier than where the parse stands, after consumed input: the rest is not run.
  auto afterInput = P::skip(P::string("forall x")) >> unbound >> P::skip(P::char_(U'!'));
  EXPECT_EQ(outcome(afterInput, U"forall x."), rendered);
  // As the second alternative: the first alternative's expectations are not added.
  EXPECT_EQ(outcome(P::skip(P::char_(U'q')) | unbound, U"abc"), rendered);
  // Labels leave it alone.
  EXPECT_EQ(outcome(P::label(unbound, "thing"), U""), rendered);
  // An empty text reads as the end of input.
  EXPECT_EQ(outcome(R::sysUnexpectedAt<Unit>(at, ""), U"abc"),
            "\"<formula>\" (line 1, column 3):\nunexpected end of input");
  // Backtracked, it merges like any error: the later position wins.
  auto alternative = P::try_(P::skip(P::string("ab")) >> P::skip(P::char_(U'q')));
  auto early = P::try_(R::sysUnexpectedAt<Unit>({"<formula>", 1, 2}, msg)) | alternative;
  EXPECT_EQ(outcome(early, U"abcx"),
            "\"<formula>\" (line 1, column 3):\nunexpected \"c\"\nexpecting \"q\"");
  auto late = P::try_(R::sysUnexpectedAt<Unit>({"<formula>", 1, 9}, msg)) | alternative;
  EXPECT_EQ(outcome(late, U"abcx"),
            "\"<formula>\" (line 1, column 9):\nunexpected variable `x': closed formula expected");
}

} // namespace
