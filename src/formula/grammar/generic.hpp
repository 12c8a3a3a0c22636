// The generic formula grammar: the formula notation offered as parsers that
// a host runs inside its own parser context.
//
// Invariants:
// - The language, the values and the errors are those of the notation's
//   grammar: `qelmFormula(h)`, run from line 1, column 1 under the source
//   name "<formula>" with a host whose read yields f, answers exactly what
//   `parseFormula(f, text)` answers. Both are the one `Grammar` of the
//   notation; only the environment read differs.
// - Neither entry runs a parse: the caller runs the parser on its own input,
//   source name and position, as part of its own grammar or on its own
//   context, and receives the value with the position after it, or the error.
// - The host's environment read runs each time an open property form is
//   tried (also when its keyword then fails) and is never cached.
// - A parser returned by `formula` may run any number of times, one run
//   after another, interleaved, nested inside itself (through the host's
//   read) or from several threads at once: a run borrows a grammar instance
//   of its own (see generic.cpp).
// - Deep nesting stops with the parsing layer's "input nested too deeply"
//   error at the limit of the caller's run; the notation's run entries use
//   `formulaNestingLimit`, and a host that wants their errors passes it too.
#pragma once

#include "platform/parsing/parser.hpp"
#include "src/formula/grammar/host.hpp"
#include "src/formula/model/model.hpp"
#include "src/formula/notation/tokens.hpp"

#include <vector>

namespace quorlin::notation {

// One formula at the current position, for the bound names given innermost
// first (a name denotes its first position in the list). Skips no white
// space in front, skips the white space after its last token, and leaves
// whatever follows to the caller. Builds one grammar instance for the list.
Parser<model::Formula> formula(const Host& host, std::vector<Name> boundNames = {});

// White space, `formula` with no bound names, then the end of the input.
Parser<model::Formula> qelmFormula(const Host& host);

// The punctuation tokens of an instance: the character, then white space;
// each fails without consuming input when its character is absent.
Parser<Unit> openParenToken();  // "("
Parser<Unit> closeParenToken(); // ")"
Parser<Unit> commaToken();      // ","

} // namespace quorlin::notation
