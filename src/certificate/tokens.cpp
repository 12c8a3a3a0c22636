#include "src/certificate/tokens.hpp"

namespace quorlin::readers::cert {

namespace {

bool isDelimiter(char32_t c) { return c == U'(' || c == U')' || parsing::isSpaceChar(c); }

Parser<Int> makeDecimalDigits() {
  return Parser<Int>::make(
      [digits = parsing::many1(digitChar())](parsing::Context& c) -> parsing::Reply<Int> {
        const parsing::State start = c.state;
        parsing::Reply<std::vector<char32_t>> r = digits.run(c);
        if (!r.ok) return parsing::Reply<Int>::failure(r.consumed, std::move(r.error));
        const std::u32string_view text(r.value->data(), r.value->size());
        std::optional<Int> value = decimalValue(text);
        if (!value) {
          // Reported where the number begins. No reading of the text can accept it, so the
          // whole parse stops here, whatever alternative or backtracking encloses it.
          parsing::SourcePos at{c.sourceName(), start.line, start.column};
          return parsing::abortAt<Int>(std::move(at), numberTooLargeMessage(text)).run(c);
        }
        return parsing::Reply<Int>::success(true, *value, std::move(r.error));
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
  return lexeme(parsing::try_(parsing::skip(parsing::string(k)) >> delimiterAhead()));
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
                                     const std::vector<std::u32string>& words) {
  const char32_t* text = c.text() + c.state.offset;
  const std::size_t left = c.size() - c.state.offset;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::u32string& w = words[i];
    // The character behind the word must exist and be a delimiter.
    if (w.size() >= left || !isDelimiter(text[w.size()])) continue;
    if (std::u32string_view(text, w.size()) == w) return i;
  }
  return std::nullopt;
}

} // namespace detail

} // namespace quorlin::readers::cert
