#include "src/formula/notation/tokens.hpp"

#include <cstdint>
#include <limits>

namespace quorlin::notation {

namespace P = quorlin::parsing;

Parser<Unit> whiteSpace() { return P::spaces(); }
Parser<Unit> skipWhiteSpace() { return P::spaces(); }
Parser<Unit> endOfInput() { return P::eof(); }

Parser<Unit> spellingToken(SpellingList spellings) {
  std::vector<Parser<Unit>> attempts;
  attempts.reserve(spellings.size());
  for (std::string_view s : spellings)
    attempts.push_back(P::skip(P::try_(P::string(s))));
  return P::choice(std::move(attempts)) >> whiteSpace();
}

std::optional<model::Int> decimalValue(std::u32string_view digits) {
  constexpr std::uint64_t limit = std::numeric_limits<model::Int>::max();
  std::uint64_t value = 0;
  for (char32_t d : digits) {
    std::uint64_t digit = d - U'0';
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return static_cast<model::Int>(value);
}

namespace {
// The message for a number beyond the machine integers; a very long digit
// run is shown by its first digits and its length.
std::string tooLarge(const std::u32string& digits) {
  constexpr std::size_t shown = 24;
  std::string text = P::encodeUtf8(digits.substr(0, shown));
  if (digits.size() > shown) text += "... (" + std::to_string(digits.size()) + " digits)";
  return "number too large: " + text + " (the largest number allowed is " +
         std::to_string(std::numeric_limits<model::Int>::max()) + ")";
}
} // namespace

Parser<Name> identifierToken() {
  return P::sequence<Name>([first = P::letter(), rest = P::many(P::alphaNum()),
                            ws = whiteSpace()](P::Seq& s) -> std::optional<Name> {
    std::optional<char32_t> c = s(first);
    if (!c) return std::nullopt;
    std::optional<std::vector<char32_t>> cs = s(rest);
    if (!cs || !s(ws)) return std::nullopt;
    Name name(1, *c);
    name.append(cs->begin(), cs->end());
    return name;
  });
}

Parser<model::Int> numberToken() {
  return P::sequence<model::Int>([pos = P::getPosition(), digits = P::many1(P::digit()),
                                  ws = whiteSpace()](P::Seq& s) -> std::optional<model::Int> {
    std::optional<P::SourcePos> at = s(pos);
    std::optional<std::vector<char32_t>> ds = s(digits);
    if (!at || !ds) return std::nullopt;
    std::u32string text(ds->begin(), ds->end());
    std::optional<model::Int> value = decimalValue(text);
    if (!value) {
      // Stops the whole parse at the number: a wrapped value would silently
      // name another rewrite system.
      s(P::abortAt<Unit>(*at, tooLarge(text)));
      return std::nullopt;
    }
    if (!s(ws)) return std::nullopt;
    return value;
  });
}

Parser<std::vector<Name>> identifierList() {
  return P::sepBy1(identifierToken(), spellingToken(spelling::comma));
}

Parser<model::List<model::Int>> numberList() {
  return P::sepBy1(numberToken(), spellingToken(spelling::comma));
}

Parser<model::List<model::Int>> bracketedNumberList() {
  return P::between(spellingToken(spelling::leftBracket), spellingToken(spelling::rightBracket),
                    numberList());
}

} // namespace quorlin::notation
