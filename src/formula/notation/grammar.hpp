// The grammar of the formula notation: connectives, quantifiers with bound
// variables, relation atoms, restrictions, relation expressions, property
// keywords and their arguments, and the certifiable top level.
//
// Invariants:
// - One grammar serves every source of the extension function: it is built
//   from an environment read, a parser that yields the extension function
//   without consuming input. The run entries read the run's environment once
//   per try of an open property form; a host may supply its own read.
// - Bound names live on one stack owned by the grammar: a quantifier pushes
//   its names for the duration of its body and pops them afterwards, also
//   when the body fails, so a grammar returns to its starting names after
//   every run. A grammar must therefore not run twice at the same time; the
//   run entries build one per call.
// - Every recursion of the grammar (parentheses, negation, quantifiers,
//   restrictions, relation complements and groups) passes a nesting guard of
//   the parsing layer, so deep input ends with a parse error, never a crash.
#pragma once

#include "platform/parsing/parser.hpp"
#include "src/formula/model/model.hpp"
#include "src/formula/notation/property.hpp"
#include "src/formula/notation/templates.hpp"
#include "src/formula/notation/tokens.hpp"

#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace quorlin::notation {

// Yields the extension function; consumes nothing, never fails.
using EnvironmentRead = Parser<ExtensionFunction>;

// A text that is one certifiable property form: the property whose count was
// used and its template wrapped in FExtendSig with that count.
struct PropertyReading {
  Property property;
  Formula formula;
};

// What the certifiable top level yields: a property reading (first) or a
// formula reading.
using CertifiableResult = std::variant<PropertyReading, Formula>;

// The environment read of the run entries: the run's environment holds the
// extension function.
EnvironmentRead environmentRead();
// Yields the property, consuming nothing.
Parser<Property> propertyConstant(Property p);

// Arguments that do not depend on bound names.
// One-step or parallel-step arrow: the step kind of the step options.
Parser<StepPair> stepKindPair();
Parser<StepPair> optionalStepArgument();
Parser<RR2_rel> optionalRelationArgument();
Parser<std::pair<List<Int>, List<Int>>> listPairArgument();

// "[" numbers "]": the function that restricts a formula to those rewrite
// systems.
Parser<std::function<Formula(Formula)>> restrictionPrefix();

// The count of a property: the extension function applied to it, read
// afresh on every run; consumes nothing, never fails.
Parser<Int> propertyCount(const EnvironmentRead& read, Property p);
// FExtendSig(t, count of p), and the same paired with p; consume nothing.
Parser<Formula> openPropertyValue(const EnvironmentRead& read, Property p, Formula t);
Parser<PropertyReading> certifiablePropertyValue(const EnvironmentRead& read, Property p,
                                                 Formula t);

// Relation expressions: complement, intersection, union, implication and
// equivalence over the relation operators. `relationOperand` is the tightest
// level.
Parser<RR2_rel> relationExpression();
Parser<RR2_rel> relationOperand();

class Grammar {
public:
  explicit Grammar(EnvironmentRead read);

  // The top level (the equivalence level) for the bound names given
  // innermost first. Skips no white space in front and does not require the
  // end of the input.
  Parser<Formula> formula(std::vector<Name> boundNames = {}) const;
  // White space, `formula` with no bound names, end of input.
  Parser<Formula> qelmFormula() const;
  // The certifiable property forms, else a formula reading; skips no white
  // space in front and does not require the end of the input.
  Parser<CertifiableResult> certifiableFormula() const;

  // Pieces that resolve names against the names bound where they run.
  Parser<Int> boundVariable() const;
  Parser<Int> variableArgument() const;                                // "(" x ")"
  Parser<std::pair<StepPair, Int>> stepAndVariableArgument() const;    // "(" [sel ","] x ")"
  Parser<std::pair<RR2_rel, Int>> relationAndVariableArgument() const; // "(" [rel ","] x ")"
  Parser<Formula> relationAtom() const;
  // Names, "(" formula ")", with q applied once per name; the names are
  // bound in the body only.
  Parser<Formula> quantifierBody(Formula (*q)(Formula)) const;

  // The connective levels from loosest to tightest, at the names bound where
  // they run: `formulaEquivalence` is what `formula` runs; each level reads
  // operands of the next one; `atomicFormula` is the 17 operand alternatives.
  Parser<Formula> formulaEquivalence() const;
  Parser<Formula> formulaImplication() const;
  Parser<Formula> formulaDisjunction() const;
  Parser<Formula> formulaConjunction() const;
  Parser<Formula> formulaNegation() const;
  Parser<Formula> atomicFormula() const;

private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

} // namespace quorlin::notation
