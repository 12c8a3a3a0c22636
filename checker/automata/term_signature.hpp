// The symbols and variables of checker terms, for the checks on rewrite rules: every rule uses
// only symbols of the signature, and the two sides of a rule share no variable.
#pragma once

#include "base/fset.hpp"
#include "checker/values/terms.hpp"

#include <utility>

namespace quorlin::zep {

// Whether every (symbol, arity) of t is in `sig`: one lookup per node, no set built, so that
// testing many small terms against a large signature costs no walk over the signature.
bool symbols_within(const Term<>& t, const FSet<Signature_entry>& sig);

// The variable names of t.
FSet<Symbol> term_vars(const Term<>& t);

} // namespace quorlin::zep
