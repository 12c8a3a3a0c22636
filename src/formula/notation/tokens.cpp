#include "src/formula/notation/tokens.hpp"

#include "src/certificate/tokens.hpp"

#include <cstring>
#include <memory>

namespace quorlin::notation {

namespace P = quorlin::parsing;

Parser<Unit> whiteSpace() { return P::spaces(); }
Parser<Unit> skipWhiteSpace() { return P::spaces(); }
Parser<Unit> endOfInput() { return P::eof(); }

// The first spelling that the text at the current position begins with is found by comparing
// bytes (equal characters have equal UTF-8 encodings). The choice of backtracking spellings it
// stands for answers the same: the first full match wins and consumes exactly its spelling. Only
// when none matches, and the run builds messages, does the choice itself run, for its merged
// error.
Parser<Unit> spellingToken(SpellingList spellings) {
  struct Shared {
    std::vector<std::string> words;
    std::vector<std::u32string> points;
    Parser<Unit> all; // the plain choice, for the error
    bool hasEmpty = false;
    bool firstByte[256] = {}; // the bytes a spelling begins with
  };
  auto shared = std::make_shared<Shared>();
  std::vector<Parser<Unit>> attempts;
  attempts.reserve(spellings.size());
  for (std::string_view s : spellings) {
    attempts.push_back(P::skip(P::try_(P::string(s))));
    shared->words.emplace_back(s);
    shared->points.push_back(P::decodeUtf8(s).value());
    shared->hasEmpty = shared->hasEmpty || s.empty();
    if (!s.empty()) shared->firstByte[static_cast<unsigned char>(s[0])] = true;
  }
  shared->all = P::choice(std::move(attempts));
  Parser<Unit> first = Parser<Unit>::make(
      [shared = std::shared_ptr<const Shared>(shared)](P::Context& c) -> P::Reply<Unit> {
        if (shared->hasEmpty) return shared->all.run(c);
        const char* here = c.bytes() + c.state.offset;
        const std::size_t left = c.size() - c.state.offset;
        const bool candidate = left > 0 && shared->firstByte[static_cast<unsigned char>(*here)];
        for (std::size_t i = 0; candidate && i < shared->words.size(); ++i) {
          const std::string& w = shared->words[i];
          if (w.size() > left || w[0] != *here || std::memcmp(here, w.data(), w.size()) != 0)
            continue;
          for (char32_t ch : shared->points[i])
            P::advance(c.state, ch);
          return P::Reply<Unit>::success(true, Unit{}, c.unknownError());
        }
        if (c.quiet()) return P::Reply<Unit>::failure(false, c.unknownError());
        return shared->all.run(c);
      });
  return first >> whiteSpace();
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
