#include "src/formula/notation/tokens.hpp"

#include "src/certificate/tokens.hpp"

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
  return readers::decimalValue(digits);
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

// The certificate reader's number token: the same digits, the same stop at a
// number beyond the machine integers, the same message.
Parser<model::Int> numberToken() { return readers::cert::natural(); }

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
