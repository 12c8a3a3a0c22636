/*
 * Builds the character-level parsers: single characters, runs of white space, exact words, the
 * current position and the end of input. The factories return a Parser around a closure, which at
 * run time reads the Context at its state, advances that state on a match and answers with a
 * Reply. Simple tests go through satisfy, with a label where an expected item is wanted; the rest
 * build their replies by hand from texts made once and shared by later runs. Choice and repetition
 * steer by the reply's consumed flag, so it has to be right on failures too.
 */
#include "platform/parsing/combinators.hpp"

#include <cstring>
#include <memory>

namespace quorlin::parsing {

Parser<SourcePos> getPosition() {
  return Parser<SourcePos>::make(
      [](Context& c) { return Reply<SourcePos>::success(false, c.sourcePos(), c.unknownError()); });
}

// The same outcomes as label(satisfy(== ch), "\"ch\""), built with one message node.
Parser<char32_t> char_(char32_t ch) {
  auto expected = detail::shareText(quoteString(std::u32string(1, ch)));
  return Parser<char32_t>::make([ch, expected](Context& c) -> Reply<char32_t> {
    if (!c.atEnd() && c.peek() == ch) {
      advance(c.state, ch);
      return Reply<char32_t>::success(true, ch, c.unknownError());
    }
    return Reply<char32_t>::failure(false, detail::expectedHere(c, expected));
  });
}

Parser<char32_t> anyChar() {
  return satisfy([](char32_t) { return true; });
}

Parser<char32_t> oneOf(std::u32string chars) {
  return satisfy(
      [chars = std::move(chars)](char32_t x) { return chars.find(x) != std::u32string::npos; });
}

Parser<char32_t> noneOf(std::u32string chars) {
  // An empty set accepts any character here and none in oneOf. The end of input fails in both,
  // since satisfy checks for it before the test.
  return satisfy(
      [chars = std::move(chars)](char32_t x) { return chars.find(x) == std::u32string::npos; });
}

Parser<char32_t> space() { return label(satisfy(isSpaceChar), "space"); }
// The same outcomes as label(skipMany(space()), "white space"), without a node per character.
Parser<Unit> spaces() {
  static const auto space = detail::shareText("space");
  static const auto whiteSpace = detail::shareText("white space");
  // Succeeds even when there is nothing to skip, so it must not stand under many or skipMany:
  // their repeat stops with a fatal error on a success that consumed nothing.
  return Parser<Unit>::make([](Context& c) -> Reply<Unit> {
    bool skipped = false;
    while (!c.atEnd() && isSpaceChar(c.peek())) {
      advance(c.state, c.peek());
      skipped = true;
    }
    // A label rewrites only replies that consumed nothing, so after a skipped character the
    // expected item stays "space".
    return Reply<Unit>::success(skipped, Unit{},
                                detail::expectedHere(c, skipped ? space : whiteSpace));
  });
}
Parser<char32_t> letter() { return label(satisfy(isLetterChar), "letter"); }
Parser<char32_t> digit() { return label(satisfy(isDigitChar), "digit"); }
Parser<char32_t> alphaNum() { return label(satisfy(isAlphaNumChar), "letter or digit"); }

namespace {

// A word as code points and as UTF-8, with its expected item.
struct Word {
  std::u32string points;
  std::string bytes;
  std::shared_ptr<const std::string> expected;
};

std::shared_ptr<const Word> makeWord(std::string_view word) {
  std::optional<std::u32string> decoded = decodeUtf8(word);
  if (!decoded) fatal("internal error: a keyword that is not UTF-8");
  // Quoted before the code points are moved into the Word below.
  auto expected = detail::shareText(quoteString(*decoded));
  return std::make_shared<const Word>(Word{std::move(*decoded), std::string(word), expected});
}

// The outcome of `string(word)`, without its value.
Reply<Unit> matchWord(Context& c, const Word& w) {
  if (w.points.empty()) return Reply<Unit>::success(false, Unit{}, c.unknownError());
  const std::size_t start = c.state.offset;
  const std::size_t n = w.bytes.size();
  // Subtracting from the size, rather than adding to the offset, keeps the bound from overflowing;
  // it also keeps memcmp inside the input.
  if (n <= c.size() - start && std::memcmp(c.bytes() + start, w.bytes.data(), n) == 0) {
    for (char32_t ch : w.points)
      advance(c.state, ch);
    return Reply<Unit>::success(true, Unit{}, c.unknownError());
  }
  // The first differing character: equal characters have equal encodings.
  std::size_t at = start;
  // Counts the matching characters without moving c.state. For the word "not" on input "nf", i
  // ends at 1, so the failure counts as consumed and a following alternative is not tried unless
  // try_ wraps this parser.
  std::size_t i = 0;
  for (; i < w.points.size(); ++i) {
    if (at >= c.size()) break;
    std::size_t length = 0;
    if (decodeUtf8At(c.bytes() + at, &length) != w.points[i]) break;
    at += length;
  }
  // The error lies where the word began; a later difference counts as consumed input.
  if (c.quiet()) return Reply<Unit>::failure(i > 0, c.unknownError());
  detail::Msg found;
  if (at >= c.size()) {
    found = {MessageKind::SysUnexpected, detail::TextForm::EndOfInput, 0, {}};
  } else {
    std::size_t length = 0;
    found = {MessageKind::SysUnexpected,
             detail::TextForm::QuotedChar,
             decodeUtf8At(c.bytes() + at, &length),
             {}};
  }
  // c.pos() is still the word's start, because only the full match above advances the state.
  Error e{c.pos(),
          detail::Msgs::pair(detail::textMsg(MessageKind::Expected, w.expected), std::move(found))};
  return Reply<Unit>::failure(i > 0, std::move(e));
}

} // namespace

Parser<std::u32string> string(std::string_view word) {
  return Parser<std::u32string>::make([w = makeWord(word)](Context& c) -> Reply<std::u32string> {
    Reply<Unit> r = matchWord(c, *w);
    if (!r.ok) return Reply<std::u32string>::failure(r.consumed, std::move(r.error));
    return Reply<std::u32string>::success(r.consumed, w->points, std::move(r.error));
  });
}

Parser<Unit> literal(std::string_view word) {
  return Parser<Unit>::make([w = makeWord(word)](Context& c) { return matchWord(c, *w); });
}

Parser<Unit> eof() {
  static const auto endOfInput = detail::shareText("end of input");
  return Parser<Unit>::make([](Context& c) -> Reply<Unit> {
    // The success carries an expected item too, so that a later failure at the same place can
    // mention the end of input.
    if (c.atEnd()) return Reply<Unit>::success(false, Unit{}, detail::expectedHere(c, endOfInput));
    if (c.quiet()) return Reply<Unit>::failure(false, c.unknownError());
    detail::Msg expected = detail::textMsg(MessageKind::Expected, endOfInput);
    detail::Msg found{MessageKind::Unexpected, detail::TextForm::CharLiteral, c.peek(), {}};
    return Reply<Unit>::failure(false, Error{c.pos(), detail::Msgs::pair(expected, found)});
  });
}

} // namespace quorlin::parsing
