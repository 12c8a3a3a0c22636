// The run entries of the formula notation: a formula text in, a parse error
// or the reader model's value out.
//
// Every entry reads the whole text under the source name "<formula>" from
// line 1, column 1: white space, one formula, end of input. Positions in
// errors count code points. Text that is not valid UTF-8 is a fatal error.
// Each call builds its own grammar, so calls may run side by side.
#pragma once

#include "platform/parsing/parser.hpp"
#include "src/formula/model/model.hpp"
#include "src/formula/notation/grammar.hpp"
#include "src/formula/notation/property.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace quorlin::notation {

// Nesting levels (parentheses, signs, quantifiers, restrictions, relation
// groups and complements) that a formula text may hold; deeper text is a
// parse error "input nested too deeply". A level costs at least one byte, so
// every formula that fits in one command-line argument (at most 128 KiB) is
// within the limit. The parsing layer's stack budget still stops a run whose
// stack runs low first (in instrumented builds, with their larger frames).
inline constexpr std::size_t formulaNestingLimit = 131072;

// The extension function of `parseFormulaPrime`: 2 for every property.
ExtensionFunction defaultExtensionFunction();

// The certifiable top level: a whole text that is one certifiable property
// form gives a property reading, any other formula a formula reading.
parsing::Result<CertifiableResult> parseCertifiableFormula(const ExtensionFunction& ext,
                                                           std::string_view text);
parsing::Result<CertifiableResult> parseCertifiableFormula(const ExtensionFunction& ext,
                                                           std::u32string text);

// A formula without the certifiable top level.
parsing::Result<Formula> parseFormula(const ExtensionFunction& ext, std::string_view text);
parsing::Result<Formula> parseFormula(const ExtensionFunction& ext, std::u32string text);

// `parseFormula` under the default extension function (the notation's
// parseFormula').
parsing::Result<Formula> parseFormulaPrime(std::string_view text);
parsing::Result<Formula> parseFormulaPrime(std::u32string text);

} // namespace quorlin::notation
