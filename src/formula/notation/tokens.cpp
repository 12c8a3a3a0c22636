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
      // Reported at the number itself, after consuming input, so that no
      // other reading of the text hides it.
      s(P::failAt<Unit>(*at, P::MessageKind::Plain,
                        "number out of range: " + P::encodeUtf8(text) +
                            " (the largest number is 9223372036854775807)"));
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
