// Formulas and inferences of the certificate notation, and the equivalence that a replacement
// inference names.
//
// Invariants:
// - A formula and an inference are keyword forms over two constant tables that share some
//   keywords ("rr1", "rr2", "and", "or", "not", "exists"); the position in a step decides which
//   table reads a form.
// - Numbers are read as written: no range, order or relation between them is checked here.
// - Formula forms nest through `forwardRef`, so each level counts towards the nesting limit.
#pragma once

#include "src/certificate/tokens.hpp"

namespace quorlin::readers::cert {

// A formula form; label "Formula".
const Parser<model::Formula>& formulaForm();
// An inference form; label "Inference".
const Parser<model::Inference>& inferenceForm();
// "distrib-and-or" or "distrib-or-and", bare, then white space; label "Equivalence".
const Parser<model::Equivalence>& equivalenceKeyword();

// A whole text holding one formula form: white space, the form, the end of the text.
const Parser<model::Formula>& formula();

// The keyword tables, in trial order.
const KeywordTable<model::Formula>& formulaKeywords();
const KeywordTable<model::Inference>& inferenceKeywords();

} // namespace quorlin::readers::cert
