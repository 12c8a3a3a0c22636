/*
 * Pins down the exact text that parse errors render to, and the spelling of the quoted literals
 * that appear in such texts. The table rows hold errors built by hand, a position followed by a
 * list of messages, so no parser runs, and one loop compares whole strings. Quoting has tests of
 * its own because the rows carry their message texts already quoted.
 */
#include "platform/parsing/error.hpp"

#include <gtest/gtest.h>

namespace P = quorlin::parsing;
using P::MessageKind;

namespace {

struct RenderCase {
  const char* name;
  P::ParseError error;
  const char* text;
};

// In the row that sorts by kind, the messages arrive mixed but come out as unexpected, expecting,
// then plain. The second "a" and the empty text vanish, which leaves a, b and c to be joined as
// "a, b or c". An empty SysUnexpected text means the end of input, whereas an empty Expected text
// is dropped.
const RenderCase renderCases[] = {
    {"no messages", {{"f", 1, 2}, {}}, "\"f\" (line 1, column 2):unknown parse error"},
    {"empty name", {{"", 3, 4}, {{MessageKind::Plain, "boom"}}}, "(line 3, column 4):\nboom"},
    {"end of input",
     {{"f", 1, 1}, {{MessageKind::SysUnexpected, ""}, {MessageKind::Expected, "\"(\""}}},
     "\"f\" (line 1, column 1):\nunexpected end of input\nexpecting \"(\""},
    {"first system-unexpected only",
     {{"f", 1, 1}, {{MessageKind::SysUnexpected, "\"a\""}, {MessageKind::SysUnexpected, ""}}},
     "\"f\" (line 1, column 1):\nunexpected \"a\""},
    {"unexpected hides system-unexpected",
     {{"f", 1, 1},
      {{MessageKind::SysUnexpected, "\"a\""},
       {MessageKind::Unexpected, "'a'"},
       {MessageKind::Expected, "end of input"}}},
     "\"f\" (line 1, column 1):\nunexpected 'a'\nexpecting end of input"},
    {"sorted by kind, lists with or, duplicates and empties dropped",
     {{"f", 2, 9},
      {{MessageKind::Expected, "a"},
       {MessageKind::Plain, "p"},
       {MessageKind::Expected, ""},
       {MessageKind::Expected, "b"},
       {MessageKind::SysUnexpected, "\"x\""},
       {MessageKind::Expected, "a"},
       {MessageKind::Expected, "c"},
       {MessageKind::Plain, "q"}}},
     "\"f\" (line 2, column 9):\nunexpected \"x\"\nexpecting a, b or c\np or q"},
    {"only empty expected texts leave no line",
     {{"f", 1, 1}, {{MessageKind::Expected, ""}}},
     "\"f\" (line 1, column 1):"},
    {"equal lines once",
     {{"f", 1, 1},
      {{MessageKind::SysUnexpected, "\"x\""}, {MessageKind::Plain, "unexpected \"x\""}}},
     "\"f\" (line 1, column 1):\nunexpected \"x\""},
};

TEST(RenderParseError, Cases) {
  // EXPECT_EQ carries on after a mismatch, so one run reports all failing rows, told apart by
  // name.
  for (const RenderCase& c : renderCases)
    EXPECT_EQ(P::renderParseError(c.error), c.text) << c.name;
}

TEST(Quoting, StringLiterals) {
  EXPECT_EQ(P::quoteString(U"abc"), "\"abc\"");
  EXPECT_EQ(P::quoteString(U"\"\\"), "\"\\\"\\\\\"");
  EXPECT_EQ(P::quoteString(U"\n\t\r\a\b\v\f"), "\"\\n\\t\\r\\a\\b\\v\\f\"");
  // The zero character is built by count, because a literal that began with it would be taken as
  // an empty string when passed as a pointer.
  EXPECT_EQ(P::quoteString(std::u32string(1, 0) + U"\x01\x1f\x7f"), "\"\\NUL\\SOH\\US\\DEL\"");
  // Characters beyond ASCII become decimal escapes: U+2200 is 8704 and U+00E9 is 233. A single
  // quote stays bare between double quotes.
  EXPECT_EQ(P::quoteString(U"\u2200\u00e9'"), "\"\\8704\\233'\"");
}

TEST(Quoting, CharLiterals) {
  EXPECT_EQ(P::quoteChar(U'x'), "'x'");
  EXPECT_EQ(P::quoteChar(U'\''), "'\\''");
  // The reverse holds too: a double quote needs no backslash between single quotes.
  EXPECT_EQ(P::quoteChar(U'"'), "'\"'");
  EXPECT_EQ(P::quoteChar(U'\n'), "'\\n'");
  EXPECT_EQ(P::quoteChar(U'\u2227'), "'\\8743'");
}

} // namespace
