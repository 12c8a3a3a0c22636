// The symbols and variables of checker terms, for the checks on rewrite rules: every rule uses
// only symbols of the signature, and the two sides of a rule share no variable.
#pragma once

#include "base/fset.hpp"
#include "checker/values/terms.hpp"

#include <utility>

namespace quorlin::zep {

// The (symbol, arity) pairs of the Fun nodes of t; a symbol used with two arities gives two.
FSet<Signature_entry> term_signature(const Term<>& t);
FSet<Signature_entry> trs_rule_signature(const Term<>& l, const Term<>& r);
FSet<Signature_entry> trs_rule_signature(const std::pair<Term<>, Term<>>& rule);

// Whether every (symbol, arity) of t is in `sig`: one lookup per node, no set built, so that
// testing many small terms against a large signature costs no walk over the signature.
bool symbols_within(const Term<>& t, const FSet<Signature_entry>& sig);

// The variable names of t.
FSet<Symbol> term_vars(const Term<>& t);

} // namespace quorlin::zep
