/*
 * Pins the parser combinators down by their results and the exact text of their errors: position,
 * unexpected item and merged expectations. Most tests build a small grammar and pass it to
 * outcome, which turns success or failure into one string to compare. Others check that deep
 * nesting ends in an error rather than a crash, and that the quiet first pass, which builds no
 * messages, agrees with the normal pass that follows it. The check of quiet successes is a switch
 * outside any single parser, so the test that turns it on has to turn it off again.
 */
#include "platform/parsing/parser.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace P = quorlin::parsing;
using P::Parser;
using P::Unit;

namespace {

// The rendered error, or "ok: <value>" on success.
template <class T, class Show>
std::string outcome(const Parser<T>& p, const std::u32string& text, Show show) {
  P::Result<T> r = P::parseText(p, "t", text);
  if (r) return "ok: " + show(r.value());
  return P::renderParseError(r.error());
}

// Success gives "ok: " with nothing after it, for tests that care only whether the text is
// accepted.
template <class T>
std::string outcome(const Parser<T>& p, const std::u32string& text) {
  return outcome(p, text, [](const T&) { return std::string(); });
}

std::string str(const std::u32string& s) { return P::encodeUtf8(s); }

Parser<std::u32string> word(const char* w) { return P::string(w); }

TEST(Parser, CharacterTestsAndChoiceMerge) {
  auto ab = P::char_(U'a') | P::char_(U'b');
  EXPECT_EQ(outcome(ab, U"b"), "ok: ");
  EXPECT_EQ(outcome(ab, U"c"),
            "\"t\" (line 1, column 1):\nunexpected \"c\"\nexpecting \"a\" or \"b\"");
  EXPECT_EQ(outcome(ab, U""),
            "\"t\" (line 1, column 1):\nunexpected end of input\nexpecting \"a\" or \"b\"");
  // Characters outside ASCII are shown as a decimal escape: U+2200 is 8704.
  EXPECT_EQ(outcome(P::char_(U'a'), U"\u2200"),
            "\"t\" (line 1, column 1):\nunexpected \"\\8704\"\nexpecting \"a\"");
  // A label replaces the expectations of both alternatives with its own text.
  EXPECT_EQ(outcome(P::label(ab, "a or b thing"), U"c"),
            "\"t\" (line 1, column 1):\nunexpected \"c\"\nexpecting a or b thing");
}

TEST(Parser, StringConsumesOnPartialMatchUnlessTried) {
  // On "ac" the first word takes the "a" before it fails, and a failure after consuming input
  // commits the choice, so "ac" is not tried. try_ makes that failure count as if nothing was
  // consumed.
  auto plain = word("ab") | word("ac");
  auto tried = P::try_(word("ab")) | word("ac");
  EXPECT_EQ(outcome(plain, U"ac"), "\"t\" (line 1, column 1):\nunexpected \"c\"\nexpecting \"ab\"");
  EXPECT_EQ(outcome(tried, U"ac", str), "ok: ac");
  // The second word also consumes "a" before failing, so its error stands alone. On "x" neither
  // word consumes anything, and both expectations are merged.
  EXPECT_EQ(outcome(tried, U"ad"), "\"t\" (line 1, column 1):\nunexpected \"d\"\nexpecting \"ac\"");
  EXPECT_EQ(outcome(tried, U"x"),
            "\"t\" (line 1, column 1):\nunexpected \"x\"\nexpecting \"ab\" or \"ac\"");
  EXPECT_EQ(outcome(word("abc"), U"ab"),
            "\"t\" (line 1, column 1):\nunexpected end of input\nexpecting \"abc\"");
}

TEST(Parser, SuccessCarriesExpectationsIntoLaterFailure) {
  auto p = P::spaces() >> P::char_(U'x');
  // Skipping no spaces still succeeds, and what it could have accepted is remembered for the next
  // failure. Once a space has been consumed, the expectation is the inner "space" instead of the
  // label "white space".
  EXPECT_EQ(outcome(p, U"y"),
            "\"t\" (line 1, column 1):\nunexpected \"y\"\nexpecting white space or \"x\"");
  // The space leads to column 2, the tab to column 9 and the second space to column 10.
  EXPECT_EQ(outcome(p, U" \t y"),
            "\"t\" (line 1, column 10):\nunexpected \"y\"\nexpecting space or \"x\"");
  auto q = P::many(P::char_(U'a')) >> P::eof();
  EXPECT_EQ(outcome(q, U"aab"),
            "\"t\" (line 1, column 3):\nunexpected 'b'\nexpecting \"a\" or end of input");
  EXPECT_EQ(outcome(q, U"aa"), "ok: ");
}

TEST(Parser, PositionsCountTabsAndLineFeeds) {
  auto p = P::many(P::oneOf(U" \t\r\nab")) >> P::char_(U'x');
  // A tab moves to the next column of the form 8k + 1: from 1 to 9 here, and from 3 to 9 and then
  // from 10 to 17 below. A carriage return is an ordinary character one column wide. The text is
  // cut after "un" to leave the long list of expectations out of the comparison.
  EXPECT_EQ(outcome(p, U"\ty").substr(0, 26), "\"t\" (line 1, column 9):\nun");
  EXPECT_EQ(outcome(p, U"ab\tb\ty").substr(0, 27), "\"t\" (line 1, column 17):\nun");
  EXPECT_EQ(outcome(p, U"a\n\ray").substr(0, 26), "\"t\" (line 2, column 3):\nun");
}

TEST(Parser, FailAtIsFinalUnlessBacktracked) {
  P::SourcePos early{"t", 1, 2};
  auto failEarly = P::failAt<Unit>(early, P::MessageKind::SysUnexpected, "variable `x'");
  // The three characters already consumed commit the choice, so pure cannot rescue the parse. The
  // error keeps the given column 2, although the input has been read up to column 4.
  auto afterInput = P::skip(word("abc")) >> failEarly;
  EXPECT_EQ(outcome(afterInput | P::pure(Unit{}), U"abcd"),
            "\"t\" (line 1, column 2):\nunexpected variable `x'");
  // The failure of 'q' lies at column 1, and the error at column 2 displaces it along with its
  // expectation.
  auto second = P::skip(P::char_(U'q')) | failEarly;
  EXPECT_EQ(outcome(second, U"abc"), "\"t\" (line 1, column 2):\nunexpected variable `x'");
  // An empty text in a SysUnexpected message is rendered as the end of input.
  auto empty = P::failAt<Unit>(early, P::MessageKind::SysUnexpected, "");
  EXPECT_EQ(outcome(empty, U"abc"), "\"t\" (line 1, column 2):\nunexpected end of input");
  // word("abd") matches "ab" before it fails, so its error at column 1 is reported even though the
  // abandoned one lies further on.
  auto further = P::try_(failEarly) | P::skip(word("abd"));
  EXPECT_EQ(outcome(further, U"abc"),
            "\"t\" (line 1, column 1):\nunexpected \"c\"\nexpecting \"abd\"");
}

TEST(Parser, SequenceKeepsValuesAndMergesErrors) {
  using Pair = std::pair<char32_t, char32_t>;
  // Each call of s runs one parser and gives an empty optional if it failed; the body must then
  // return at once, because there is no value to go on with.
  auto pair = P::sequence<Pair>([](P::Seq& s) -> std::optional<Pair> {
    // Being static, the two parsers are built once and not on every run of the sequence.
    static const auto a = P::letter(), b = P::digit();
    auto x = s(a);
    if (!x) return {};
    auto y = s(P::option(U'0', b));
    if (!y) return {};
    return Pair{*x, *y};
  });
  auto both = pair << P::eof();
  auto show = [](const Pair& p) { return str({p.first, p.second}); };
  EXPECT_EQ(outcome(both, U"x7", show), "ok: x7");
  EXPECT_EQ(outcome(both, U"x", show), "ok: x0");
  // The skipped option still contributes "digit" to the error raised by eof.
  EXPECT_EQ(outcome(both, U"x?"),
            "\"t\" (line 1, column 2):\nunexpected '?'\nexpecting digit or end of input");
  EXPECT_EQ(outcome(both, U"7"), "\"t\" (line 1, column 1):\nunexpected \"7\"\nexpecting letter");
}

TEST(Parser, RepetitionHelpers) {
  auto num = P::map(P::many1(P::digit()), [](std::vector<char32_t> ds) {
    long v = 0;
    for (char32_t d : ds)
      v = v * 10 + (d - U'0');
    return v;
  });
  auto list = P::between(P::char_(U'['), P::char_(U']'), P::sepBy(num, P::char_(U',')));
  auto show = [](const std::vector<long>& xs) {
    std::string s;
    for (long x : xs)
      s += std::to_string(x) + ";";
    return s;
  };
  EXPECT_EQ(outcome(list, U"[1,22,333]", show), "ok: 1;22;333;");
  EXPECT_EQ(outcome(list, U"[]", show), "ok: ");
  // After a comma another item is required, so "]" is not among the expectations. After "1" the
  // number may go on, the list may go on or it may end, hence the three expectations for "[1;".
  EXPECT_EQ(outcome(list, U"[1,]"), "\"t\" (line 1, column 4):\nunexpected \"]\"\nexpecting digit");
  EXPECT_EQ(outcome(list, U"[1;"),
            "\"t\" (line 1, column 3):\nunexpected \";\"\nexpecting digit, \",\" or \"]\"");

  P::BinaryOp<long> minus = [](long a, long b) { return a - b; };
  // The operator parser yields the function that combines its two operands.
  auto op = P::map(P::char_(U'-'), [minus](char32_t) { return minus; });
  auto toStr = [](long v) { return std::to_string(v); };
  // Left association gives (10-3)-2 = 5, right association 10-(3-2) = 9.
  EXPECT_EQ(outcome(P::chainl1(num, op), U"10-3-2", toStr), "ok: 5");
  EXPECT_EQ(outcome(P::chainr1(num, op), U"10-3-2", toStr), "ok: 9");
  EXPECT_EQ(outcome(P::chainr1(num, op), U"10", toStr), "ok: 10");
}

TEST(Parser, LookAheadAndNotFollowedBy) {
  auto peekA = P::lookAhead(P::char_(U'a')) >> P::anyChar();
  EXPECT_EQ(outcome(peekA, U"a", [](char32_t c) { return str({c}); }), "ok: a");
  auto kw = P::skip(word("if")) << P::notFollowedBy(P::alphaNum(),
                                                    [](char32_t c) { return P::quoteChar(c); });
  EXPECT_EQ(outcome(kw, U"if"), "ok: ");
  // The reported column is the one after the offending "f", which itself stands in column 3.
  EXPECT_EQ(outcome(kw, U"iff"), "\"t\" (line 1, column 4):\nunexpected 'f'");
}

TEST(Parser, EnvironmentIsReadable) {
  auto p = P::askEnv<std::function<long(int)>>();
  std::function<long(int)> env = [](int x) { return x * 2L; };
  P::Result<std::function<long(int)>> r = P::runParser(p, P::makeInput("t", U""), env);
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value()(21), 42);
}

// The recursion ends where option finds no further bracket and gives 0; each level then adds one
// on the way out, so "(())" gives 2.
Parser<long> parens() {
  // depth of "((...))"
  return P::fix<long>([](Parser<long> self) {
    auto inner = P::between(P::char_(U'('), P::char_(U')'), P::option(0L, self));
    return P::map(inner, [](long d) { return d + 1; });
  });
}

TEST(Parser, DeepNestingStopsWithAClearError) {
  auto p = parens() << P::eof();
  auto nest = [](std::size_t n) { return std::u32string(n, U'(') + std::u32string(n, U')'); };
  EXPECT_EQ(outcome(p, nest(5000), [](long d) { return std::to_string(d); }), "ok: 5000");
  // Each level reads one bracket, so column 10002 means that 10001 of them were read before the
  // stop.
  EXPECT_EQ(outcome(p, nest(1000000)),
            "\"t\" (line 1, column 10002):\ninput nested too deeply: more than 10000 levels");
  // The abort is not hidden by backtracking.
  auto hidden = P::try_(p) | P::pure(0L);
  EXPECT_EQ(outcome(hidden, nest(20000)),
            "\"t\" (line 1, column 10002):\ninput nested too deeply: more than 10000 levels");
}

} // namespace

namespace {

// The white-space skipper and the character test are written directly for speed; they must
// behave exactly as their combinator definitions.
TEST(Parser, FastPrimitivesMatchTheirDefinitions) {
  auto slowSpaces = P::label(P::skipMany(P::space()), "white space");
  auto slowChar = P::label(P::satisfy([](char32_t c) { return c == U'('; }), "\"(\"");
  auto fast = P::spaces() >> P::char_(U'(') >> P::eof();
  auto slow = slowSpaces >> slowChar >> P::eof();
  // Rendered errors are compared, so positions and expectations must match as well as acceptance.
  for (const char32_t* text : {U"", U" ", U"(", U" (", U"x", U"  x", U"\t\n(", U"( ", U"\u3000("})
    EXPECT_EQ(outcome(fast, text), outcome(slow, text)) << str(text);
}

} // namespace

namespace {

// A grammar with very large frames runs out of stack before the level limit: the parse still
// stops with a clear error.
TEST(Parser, StackBudgetStopsDeepParsesWithLargeFrames) {
  // The shared cell allows the recursion: self looks up the parser in it at run time, after it has
  // been assigned below. The assigned parser holds self in turn, which is why the cell has to be
  // emptied at the end.
  auto big = std::make_shared<Parser<long>>();
  Parser<long> self = P::nested(Parser<long>::make([big](P::Context& c) { return big->run(c); }));
  *big = Parser<long>::make([self](P::Context& c) -> P::Reply<long> {
    // Writing to both ends of a volatile array keeps the compiler from dropping the 64 KiB frame.
    volatile char frame[64 * 1024];
    frame[0] = 0;
    frame[sizeof frame - 1] = 0;
    P::Reply<char32_t> open = P::char_(U'(').run(c);
    if (!open.ok) return P::Reply<long>::success(false, 0, open.error);
    P::Reply<long> inner = self.run(c);
    // This reports success even if the inner parse failed, yet the whole parse must still end with
    // the stack error.
    return P::Reply<long>::success(true, inner.value.value_or(0) + frame[0] + 1, inner.error);
  });
  // 9000 levels stay below the limit of 10000, but at 64 KiB each they would need over 560 MB of
  // stack, so the stack budget has to act first.
  P::Result<long> r = P::parseText(self, "t", std::u32string(9000, U'('));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().messages.at(0).text,
            "input nested too deeply: the parser's stack is exhausted");
  *big = Parser<long>(); // break the cycle
}

} // namespace

namespace {

// A parser that decides by the contents of an error: it fails unless the parser before it left
// messages, which a quiet pass never builds.
Parser<Unit> judgesByMessages() {
  return Parser<Unit>::make([](P::Context& c) -> P::Reply<Unit> {
    P::Reply<Unit> r = P::spaces().run(c);
    if (r.error.unknown()) return P::Reply<Unit>::failure(r.consumed, r.error);
    return P::Reply<Unit>::success(r.consumed, Unit{}, r.error);
  });
}

} // namespace

TEST(Parser, QuietFirstPassAgreesWithTheNormalPass) {
  // Failures are reported by the normal pass, with every message.
  auto p = P::many(P::char_(U'a')) >> P::string("bc") >> P::eof();
  // "b" was consumed before the mismatch, which drops the expectation of another "a"; in the next
  // case nothing of "bc" matches and both remain.
  EXPECT_EQ(outcome(p, U"aabd"), "\"t\" (line 1, column 3):\nunexpected \"d\"\nexpecting \"bc\"");
  EXPECT_EQ(outcome(p, U"aa\u00e9"),
            "\"t\" (line 1, column 3):\nunexpected \"\\233\"\nexpecting \"a\" or \"bc\"");
  EXPECT_EQ(outcome(p, U"\u00e9"),
            "\"t\" (line 1, column 1):\nunexpected \"\\233\"\nexpecting \"a\" or \"bc\"");
  // A parser whose outcome depends on messages is caught when the normal pass repeats a failure
  // or, with the check switched on, a success.
  try {
    // The quiet pass sees no messages and fails; the normal pass then finds the "white space"
    // expectation and succeeds, and this contradiction is the internal error.
    outcome(judgesByMessages(), U"x");
    ADD_FAILURE() << "no internal error";
  } catch (const quorlin::FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("internal error"), std::string::npos) << e.what();
  }
  // Swaps the outcomes, so the quiet pass succeeds and only a repeated, normal pass would fail.
  auto inverted = Parser<Unit>::make([](P::Context& c) -> P::Reply<Unit> {
    P::Reply<Unit> r = judgesByMessages().run(c);
    if (r.ok) return P::Reply<Unit>::failure(false, c.unknownError());
    return P::Reply<Unit>::success(false, Unit{}, c.unknownError());
  });
  outcome(inverted, U"x"); // quiet: succeeds; not checked
  P::setVerifyQuietPasses(true);
  // A parser that ignores messages must still succeed with the check on.
  EXPECT_EQ(outcome(p, U"aabc"), "ok: ");
  EXPECT_THROW(outcome(inverted, U"x"), quorlin::FatalError);
  // Left on, the switch would also affect the tests that run later in this process.
  P::setVerifyQuietPasses(false);
}

TEST(Parser, MultiByteCharactersAdvanceOneColumn) {
  auto p = P::many(P::noneOf(U"x")) >> P::char_(U'x');
  // The many loop takes "y" too, since it is not "x", so the failure is the end of input after
  // four characters, whatever their length in bytes.
  EXPECT_EQ(outcome(p, U"\u00e9\u2200\U0001F600y").substr(0, 26), "\"t\" (line 1, column 5):\nun");
  auto q = P::string("\u2200x") >> P::eof();
  EXPECT_EQ(outcome(q, U"\u2200x"), "ok: ");
  EXPECT_EQ(outcome(q, U"\u2200y"),
            "\"t\" (line 1, column 1):\nunexpected \"y\"\nexpecting \"\\8704x\"");
}
