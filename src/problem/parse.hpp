// The reader of rewrite-system files.
//
// A file is a sequence of parenthesised sections, in one of three forms:
// - plain: optional (VAR names), optional (SIG (f n)...), (RULES l -> r ...), optional
//   (COMMENT ...);
// - many-sorted: (SIG (f A B -> C)...), (RULES ...), optional (COMMENT ...);
// - commutation: (PROBLEM COMMUTATION), optional (COMMENT ...), then two plain rewrite systems.
// The forms are tried in the order commutation, many-sorted, plain.
//
// Every token skips the white space behind it and none in front of it. Identifiers are runs of
// characters other than white space, "(", ")" and ","; the word "->" is never an identifier.
// Keywords match exactly (letter case included) as a prefix of the word after "(".
//
// Departures from a plain reading of digits: a number above 2^63 - 1 stops the parse with a
// parse error at the number, and so does a one-sorted signature whose arities add up to more
// than `maxSignatureArity` (each arity n stands for n argument sorts in the `Problem`).
//
// Nesting costs no native stack: terms and comment groups are read with explicit stacks.
#pragma once

#include "platform/parsing/parser.hpp"
#include "platform/terms/term.hpp"
#include "src/problem/problem.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace quorlin::readers {

// Reads the named file whole and parses it: one `Problem` for a plain or many-sorted file,
// two for a commutation file. A file that cannot be read, is not UTF-8 text or does not parse
// ends the run with a fatal error (for a parse error: its rendering, with the path as source
// name).
std::vector<Problem> parseProblemFile(const std::string& path);

// The same over a text already in memory (source name as given).
std::vector<Problem> parseProblemText(const std::string& sourceName, std::u32string text);

namespace trs {

using parsing::Parser;
using parsing::Unit;

// The sum of the arities of a one-sorted signature section beyond which a file is rejected.
inline constexpr std::int64_t maxSignatureArity = 1000000;

// (symbol, arity) of a one-sorted signature section.
using ArityDecl = std::pair<std::string, std::int64_t>;
// (symbol, argument sorts, result sort) of a many-sorted signature section.
using SortDecl = Problem::SignatureEntry;

// Identifier characters: anything but white space, "(", ")" and ",".
bool isIdentChar(char32_t c);

// Tokens.
Parser<Unit> whiteSpace(); // leaves "white space" (nothing skipped) or "space"
Parser<Unit> openParen();  // "(" then white space
Parser<Unit> closeParen(); // ")" then white space
Parser<std::string> ident();
Parser<std::string> identWith(std::function<bool(const std::string&)> test);
Parser<std::int64_t> number();
Parser<Unit> arrow();
Parser<Unit> keyword(std::string_view word); // exact match, no white space

// Frames.
template <class A, class B>
Parser<std::pair<A, B>> sExpr(Parser<A> a, Parser<B> b) {
  Parser<Unit> open = openParen();
  Parser<Unit> close = closeParen();
  return parsing::sequence<std::pair<A, B>>([=](parsing::Seq& s) -> std::optional<std::pair<A, B>> {
    if (!s(open)) return std::nullopt;
    std::optional<A> x = s(a);
    if (!x) return std::nullopt;
    std::optional<B> y = s(b);
    if (!y || !s(close)) return std::nullopt;
    return std::pair<A, B>(std::move(*x), std::move(*y));
  });
}

// "(", the keyword, white space, the body, ")": the body's value.
template <class T>
Parser<T> section(std::string_view word, Parser<T> body) {
  Parser<Unit> head = keyword(word) >> whiteSpace();
  return parsing::map(sExpr(head, std::move(body)),
                      [](std::pair<Unit, T>&& p) { return std::move(p.second); });
}

// Section bodies.
Parser<std::vector<std::string>> varSection();
Parser<ArityDecl> arityDecl();
Parser<std::vector<ArityDecl>> plainSigSection(); // a backtracking unit
Parser<SortDecl> sortDecl();
Parser<std::vector<SortDecl>> sortSigSection();
Parser<Unit> comment();                    // text with balanced parentheses
Parser<Unit> commentSection();             // plain variant
Parser<Unit> commentSectionBacktracking(); // as one backtracking unit
Parser<Unit> problemHeader();

// The signature entry that a one-sorted declaration (f, n) stands for.
SortDecl plainSigTriple(const ArityDecl& decl);

// Rules, with terms read by the given symbol and variable readers.
Parser<std::vector<terms::Rule>> rulesSection(Parser<std::string> symbol,
                                              Parser<std::string> variable);

// The three forms and the choice among them.
Parser<Problem> trsProb();
Parser<Problem> mstrsProb();
Parser<std::vector<Problem>> commutationProb();
Parser<std::vector<Problem>> anyProb();

// A whole file: leading white space, one of the forms, end of input.
Parser<std::vector<Problem>> problemFile();

// The plain form read directly from checked UTF-8, without the grammar: the problem that
// `problemFile` would read, or nothing when the text is not one this reader can vouch for (then
// only the grammar knows the value or the error). Never recurses over nesting.
std::optional<Problem> readPlainFast(std::string_view utf8);

} // namespace trs
} // namespace quorlin::readers
