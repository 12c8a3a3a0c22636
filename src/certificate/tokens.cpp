#include "src/certificate/tokens.hpp"

#include <cstring>

namespace quorlin::readers::cert {

namespace {

bool isDelimiter(char32_t c) { return c == U'(' || c == U')' || parsing::isSpaceChar(c); }

// The digit run is scanned directly; the outcomes are those of many1(digitChar()): a failure
// without consuming input, or a success whose error is the failed digit test behind the run.
Parser<Int> makeDecimalDigits() {
  static const auto digitLabel = parsing::detail::shareText("digit");
  return Parser<Int>::make([](parsing::Context& c) -> parsing::Reply<Int> {
    const parsing::State start = c.state;
    const char* text = c.bytes();
    std::size_t i = start.offset;
    while (i < c.size() && parsing::isDigitChar(static_cast<unsigned char>(text[i])))
      ++i;
    if (i == start.offset)
      return parsing::Reply<Int>::failure(false, parsing::detail::expectedHere(c, digitLabel));
    const std::string_view run(text + start.offset, i - start.offset);
    c.state.offset = i;
    c.state.column += static_cast<std::int64_t>(run.size());
    std::optional<Int> value = decimalValue(run);
    if (!value) {
      // Reported where the number begins. No reading of the text can accept it, so the whole
      // parse stops here, whatever alternative or backtracking encloses it.
      throw parsing::ParseAbort{parsing::SourcePos{c.sourceName(), start.line, start.column},
                                numberTooLargeMessage(run)};
    }
    return parsing::Reply<Int>::success(true, *value, parsing::detail::expectedHere(c, digitLabel));
  });
}

} // namespace

const Parser<Unit>& whiteSpace() {
  static const Parser<Unit> p = parsing::spaces();
  return p;
}

const Parser<Unit>& openParen() {
  static const Parser<Unit> p = lexeme(parsing::skip(parsing::char_(U'(')));
  return p;
}

const Parser<Unit>& closeParen() {
  static const Parser<Unit> p = lexeme(parsing::skip(parsing::char_(U')')));
  return p;
}

const Parser<char32_t>& digitChar() {
  static const Parser<char32_t> p = parsing::digit();
  return p;
}

const Parser<Int>& decimalDigits() {
  static const Parser<Int> p = makeDecimalDigits();
  return p;
}

const Parser<Int>& natural() {
  static const Parser<Int> p = lexeme(decimalDigits());
  return p;
}

const Parser<std::vector<Int>>& naturals() {
  static const Parser<std::vector<Int>> p = parsing::many(natural());
  return p;
}

const Parser<Unit>& delimiterAhead() {
  static const Parser<Unit> p =
      parsing::skip(parsing::lookAhead(parsing::label(parsing::satisfy(isDelimiter), "space")));
  return p;
}

Parser<Unit> keyword(std::string_view k) {
  return lexeme(parsing::try_(parsing::literal(k) >> delimiterAhead()));
}

const Parser<Unit>& endOfInput() {
  static const Parser<Unit> p = parsing::eof();
  return p;
}

namespace detail {

std::u32string decodeKeyword(std::string_view k) {
  std::optional<std::u32string> w = parsing::decodeUtf8(k);
  if (!w) fatal("internal error: a certificate keyword that is not UTF-8");
  return *w;
}

std::optional<std::size_t> keywordAt(const parsing::Context& c,
                                     const std::vector<std::string>& words) {
  const char* text = c.bytes() + c.state.offset;
  const std::size_t left = c.size() - c.state.offset;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    // The character behind the word must exist and be a delimiter.
    if (w.size() >= left || std::memcmp(text, w.data(), w.size()) != 0) continue;
    std::size_t length = 0;
    if (isDelimiter(parsing::decodeUtf8At(text + w.size(), &length))) return i;
  }
  return std::nullopt;
}

} // namespace detail

} // namespace quorlin::readers::cert
