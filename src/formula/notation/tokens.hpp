// The lexical layer of the formula notation: white space, spelling tokens,
// keyword choices, identifiers, numbers and the lists built from them.
//
// Invariants: every token skips the white space behind it and none in front
// of it. A spelling token and a keyword choice either succeed after consuming
// input or fail without consuming any (a partly matched spelling gives its
// input back). Nothing here reads the parse's environment.
#pragma once

#include "platform/parsing/parser.hpp"
#include "src/formula/model/model.hpp"
#include "src/formula/notation/spellings.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorlin::notation {

using parsing::Parser;
using parsing::Unit;

// A name of a bound variable, as code points.
using Name = std::u32string;

// Skips any run of white space; never fails. Leaves the expected item
// "white space" when it skipped nothing and "space" when it skipped some.
Parser<Unit> whiteSpace();
// The same skipper, under the name the entry points use.
Parser<Unit> skipWhiteSpace();
// Succeeds without consuming at the end of the text; otherwise fails with the
// next character as unexpected and "end of input" as expected item.
Parser<Unit> endOfInput();

// Reads the first spelling of the list that the input begins with, then the
// white space behind it. Fails without consuming input when none matches,
// with the merged errors of all spellings in list order.
Parser<Unit> spellingToken(SpellingList spellings);

// A keyword alternative: the spelling token, yielding a fixed value.
template <class T>
Parser<T> keyword(SpellingList spellings, T value) {
  return parsing::map(spellingToken(spellings), [value = std::move(value)](Unit) { return value; });
}

// A keyword choice: the alternatives in order, the first match decides.
template <class T>
Parser<T> keywordChoice(std::vector<std::pair<SpellingList, T>> alternatives) {
  std::vector<Parser<T>> ps;
  ps.reserve(alternatives.size());
  for (auto& [spellings, value] : alternatives)
    ps.push_back(keyword(spellings, std::move(value)));
  return parsing::choice(std::move(ps));
}

// The value of a non-empty run of ASCII digits, or nothing when it exceeds
// the largest machine integer (2^63 - 1). Leading zeros are allowed.
std::optional<model::Int> decimalValue(std::u32string_view digits);

// A letter, then letters or digits, then white space; yields the name.
Parser<Name> identifierToken();
// One or more ASCII digits, then white space; yields the number. A number
// beyond 2^63 - 1 is an error at its first digit.
Parser<model::Int> numberToken();
// identifierToken, then any number of "," identifierToken.
Parser<std::vector<Name>> identifierList();
// numberToken, then any number of "," numberToken.
Parser<model::List<model::Int>> numberList();
// "[" numberList "]".
Parser<model::List<model::Int>> bracketedNumberList();

} // namespace quorlin::notation
