// The vocabulary of the formula notation: every keyword, punctuation mark,
// connective and relation operator with the spellings (ASCII first, Unicode
// after) under which it is accepted.
//
// Invariants: every list is non-empty and is tried in the order written; no
// spelling contains a digit, a double quote, a backslash, a tab or a line
// feed; spellings are UTF-8 and are compared with the input code point by
// code point. The lists are constants shared by every grammar that reads the
// notation; nothing here depends on a parse.
#pragma once

#include <span>
#include <string_view>

namespace quorlin::notation {

// A list of alternative spellings of one token, in order of trial.
using SpellingList = std::span<const std::string_view>;

namespace spelling {

// Punctuation.
extern const SpellingList leftBracket;  // "["
extern const SpellingList comma;        // ","
extern const SpellingList rightBracket; // "]"
extern const SpellingList leftParen;    // "("
extern const SpellingList rightParen;   // ")"

// Quantifiers.
extern const SpellingList exists; // "exists", "∃"
extern const SpellingList forall; // "forall", "∀"

// Connectives of formulas and of relation expressions.
extern const SpellingList equivalence; // "<=>", "⇔"
extern const SpellingList implication; // "=>", "⇒"
extern const SpellingList disjunction; // "|", "∨"
extern const SpellingList conjunction; // "&", "∧"
extern const SpellingList negation;    // "~", "¬"

// Step selectors of the property arguments.
extern const SpellingList stepArrow;     // "->", "→"
extern const SpellingList parallelArrow; // "-||->", "⇻"

// Property keywords: one ASCII spelling each, letter case significant.
extern const SpellingList kwCR, kwWCR, kwSCR, kwNFP, kwUN, kwUNC, kwSN, kwWN, kwNF, kwInf, kwFin,
    kwDiamond, kwCom, kwLCom;
extern const SpellingList kwGCR, kwGWCR, kwGSCR, kwGNFP, kwGUN, kwGUNC, kwGDiamond, kwGCom, kwGLCom;

// The 33 relation-operator lists, in the order of the operator table
// (element 0 is row 1, "->e+").
inline constexpr std::size_t relationOperatorRows = 33;
extern const std::span<const SpellingList, relationOperatorRows> relationOperators;

// The label of the relation alternatives.
inline constexpr std::string_view relationLabel = "relation";

} // namespace spelling
} // namespace quorlin::notation
