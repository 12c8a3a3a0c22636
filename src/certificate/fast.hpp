// A direct reader for the common shape of certificate text, tried before the grammar.
//
// The grammar of certificate.hpp stays the definition of the language, of every value and of
// every error. This reader walks the UTF-8 bytes once, in place, with no combinators and no
// error values, and builds the model value on the way. It accepts only texts that the grammar
// accepts, with exactly the grammar's value; on anything it is not sure of it declines, and the
// caller runs the grammar from the start:
// - any byte outside printable ASCII and the ASCII white space (so every non-ASCII character,
//   including the Unicode spaces the grammar would skip);
// - a number beyond 2^63 - 1 (the grammar stops with its own message);
// - nesting of formulas and relations deeper than `fastNestingLimit` levels;
// - a keyword that is not in its table, a partial keyword, a missing parenthesis, text behind
//   the claim item: anything the grammar would reject.
// Its recursion is bounded by `fastNestingLimit`, so it runs on any thread's stack.
#pragma once

#include "src/formula/model/model.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace quorlin::readers::cert {

// The deepest nesting of forms (formulas, relations, inferences) the direct reader follows.
inline constexpr int fastNestingLimit = 200;

// The certificate that the grammar reads from `utf8`, or nothing when the direct reader
// declines (the text may still be a valid certificate).
std::optional<model::Certificate> readCertificateDirect(std::string_view utf8);

// Where the steps of a certificate text stand, and its claim item: what the text holds apart
// from the steps' values, which `readStepDirect` builds one at a time when they are wanted.
struct CertificateLayout {
  std::vector<std::size_t> stepOffsets; // the byte offset of each step item's "("
  model::Claim claim = model::Empty;
  model::Int concludingIndex = 0;
  bool extension = false; // some formula holds a signature extension
};

// The layout of `utf8` when the direct reader takes the whole text (it reads every form exactly
// as readCertificateDirect does, building none), or nothing when it declines.
std::optional<CertificateLayout> readLayoutDirect(std::string_view utf8);

// The step at `offset` of a text whose layout the direct reader gave: the value that
// readCertificateDirect(utf8) holds at that place.
model::Step readStepDirect(std::string_view utf8, std::size_t offset);

} // namespace quorlin::readers::cert
