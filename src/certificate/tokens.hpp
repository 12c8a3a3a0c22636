// The lexical layer of the certificate reader and the generic pieces its forms are made of.
//
// Invariants:
// - Every token skips the white space behind it and none in front of it.
// - A keyword consumes nothing unless all its characters match and a delimiter (white space, "("
//   or ")") follows, so one keyword of a table may be a prefix of another.
// - Numbers are 64-bit signed integers; a digit run whose value does not fit is a parse error at
//   its first digit, never a value taken modulo 2^64.
// - Recursive forms go through `forwardRef`, which counts nesting levels: input nested beyond
//   the parsing layer's limit stops with a clear parse error instead of exhausting the stack.
//
// The parsers here are built once and shared: the accessors answer references to constants.
#pragma once

#include "platform/parsing/parser.hpp"
#include "src/formula/model/model.hpp"
#include "src/util/numbers.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorlin::readers::cert {

using model::Int;
using parsing::Parser;
using parsing::Unit;

// Labels that name the larger forms in parse errors.
inline constexpr std::string_view labelInferenceStep = "Inference Step";
inline constexpr std::string_view labelSizeInfo = "Size Info";
inline constexpr std::string_view labelInference = "Inference";
inline constexpr std::string_view labelFormula = "Formula";
inline constexpr std::string_view labelEquivalence = "Equivalence";
inline constexpr std::string_view labelStepPosition = "Step Position";
inline constexpr std::string_view labelRR2 = "RR2 relation";
inline constexpr std::string_view labelRR1 = "RR1 relation";

// Zero or more white-space characters; leaves "white space" (nothing skipped) or "space".
const Parser<Unit>& whiteSpace();

// p, then the white space behind it.
template <class T>
Parser<T> lexeme(Parser<T> p) {
  return std::move(p) << whiteSpace();
}

// p, then white space, yielding a fixed value.
template <class T, class U>
Parser<T> token(Parser<U> p, T value) {
  return parsing::map(lexeme(std::move(p)), [value](U&&) { return value; });
}

// "(" or ")", then white space.
const Parser<Unit>& openParen();
const Parser<Unit>& closeParen();

// One ASCII digit; expected item "digit".
const Parser<char32_t>& digitChar();

// The value of a non-empty run of ASCII digits, or nothing when it exceeds 2^63 - 1.
using readers::decimalValue;

// One or more digits as a 64-bit signed integer, without the white space behind them. A value
// beyond 2^63 - 1 stops the whole parse at its first digit with a plain message.
const Parser<Int>& decimalDigits();

// `decimalDigits`, then white space.
const Parser<Int>& natural();

// Zero or more `natural`, in input order.
const Parser<std::vector<Int>>& naturals();

// Succeeds without consuming when white space, "(" or ")" comes next; expected item "space".
const Parser<Unit>& delimiterAhead();

// The characters of k and a delimiter behind them, as one unit with backtracking, then white
// space.
Parser<Unit> keyword(std::string_view k);

// A keyword table: entries tried in order, each a keyword and the parser of its arguments.
template <class T>
struct KeywordEntry {
  std::string keyword;
  Parser<T> arguments;
};

template <class T>
using KeywordTable = std::vector<KeywordEntry<T>>;

namespace detail {
// The index of the keyword among `words` that stands at the current place followed by a
// delimiter, if any. At most one can: the words of a table are distinct and hold no delimiter.
std::optional<std::size_t> keywordAt(const parsing::Context& c,
                                     const std::vector<std::string>& words);
std::u32string decodeKeyword(std::string_view k);
} // namespace detail

// One entry of the table: its keyword, then its arguments. Once a keyword has matched, its
// entry is chosen; a failure in the arguments is the failure of the whole.
//
// Since a keyword that matches consumes input, the errors of the entries tried before it never
// reach the result; so the matching entry is found by looking at the word in front, and only
// when no keyword matches are all entries run, to gather their merged error.
template <class T>
Parser<T> keywordAlternatives(const KeywordTable<T>& table) {
  struct Shared {
    std::vector<std::u32string> points;
    std::vector<std::string> words; // UTF-8
    std::vector<Parser<T>> tails;   // white space behind the keyword, then the arguments
    Parser<T> all;                  // the plain trial of every entry
  };
  auto shared = std::make_shared<Shared>();
  std::vector<Parser<T>> entries;
  for (const KeywordEntry<T>& e : table) {
    shared->points.push_back(detail::decodeKeyword(e.keyword));
    shared->words.push_back(e.keyword);
    shared->tails.push_back(whiteSpace() >> e.arguments);
    entries.push_back(keyword(e.keyword) >> e.arguments);
  }
  shared->all = parsing::choice(std::move(entries));
  return Parser<T>::make([shared = std::shared_ptr<const Shared>(shared)](parsing::Context& c) {
    std::optional<std::size_t> i = detail::keywordAt(c, shared->words);
    if (!i) return shared->all.run(c);
    for (char32_t ch : shared->points[*i])
      parsing::advance(c.state, ch);
    parsing::Reply<T> r = shared->tails[*i].run(c);
    r.consumed = true;
    return r;
  });
}

// "(", one entry of the table, ")".
template <class T>
Parser<T> keywordForm(const KeywordTable<T>& table) {
  return parsing::between(openParen(), closeParen(), keywordAlternatives(table));
}

// "(", one or more p, ")".
template <class T>
Parser<std::vector<T>> parenthesisedList1(Parser<T> p) {
  return parsing::between(openParen(), closeParen(), parsing::many1(std::move(p)));
}

// The end of the text; expected item "end of input".
const Parser<Unit>& endOfInput();

// A parser that runs whatever `*cell` holds when it runs, counting one nesting level. It lets
// mutually recursive forms refer to each other before they are built; `*cell` must outlive it.
template <class T>
Parser<T> forwardRef(const Parser<T>* cell) {
  return parsing::nested(Parser<T>::make([cell](parsing::Context& c) { return cell->run(c); }));
}

} // namespace quorlin::readers::cert
