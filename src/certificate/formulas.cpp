/*
 * Builds the combinator parsers for formulas and inferences and hands out references to them. Both
 * kinds are keyword tables that map a word to the parser of its arguments, and formulas reach
 * themselves through a forward reference. The first call of an accessor fills one shared grammar
 * object, equivalence words first because the inference table copies that parser; later calls
 * return the same object.
 */
#include "src/certificate/formulas.hpp"

#include "src/certificate/relations.hpp"

#include <string>
#include <utility>

namespace quorlin::readers::cert {

namespace {

using model::Equivalence;
using model::Formula;
using model::Inference;
using model::List;
using model::RR1_rel;
using model::RR2_rel;

// "(", a run of p that may be empty, ")".
template <class T>
Parser<std::vector<T>> parenthesisedList(Parser<T> p) {
  // The list may be empty, so "(and ())" is accepted both as a formula and as an inference. Places
  // that need at least one number use parenthesisedList1 instead.
  return parsing::between(openParen(), closeParen(), parsing::many(std::move(p)));
}

// A relation followed by one or two variable indices.
template <class R, class Rel>
Parser<R> relationWithOne(Parser<Rel> rel, R (*ctor)(Rel, Int)) {
  // The constructor pointer fixes the result type, so the same helper serves FRR1 and IRR1. A
  // missing part returns at once, before the later parts are tried.
  return parsing::sequence<R>([rel = std::move(rel), ctor](parsing::Seq& s) -> std::optional<R> {
    std::optional<Rel> r = s(rel);
    if (!r) return std::nullopt;
    std::optional<Int> i = s(natural());
    if (!i) return std::nullopt;
    return ctor(std::move(*r), *i);
  });
}

template <class R, class Rel>
Parser<R> relationWithTwo(Parser<Rel> rel, R (*ctor)(Rel, Int, Int)) {
  return parsing::sequence<R>([rel = std::move(rel), ctor](parsing::Seq& s) -> std::optional<R> {
    std::optional<Rel> r = s(rel);
    if (!r) return std::nullopt;
    std::optional<Int> i = s(natural());
    if (!i) return std::nullopt;
    std::optional<Int> j = s(natural());
    if (!j) return std::nullopt;
    return ctor(std::move(*r), *i, *j);
  });
}

// The object must keep its address once filled, since the forward reference holds a pointer to
// formulaForm. That member reads one form inside other text, while formula reads a whole text.
struct FormulaGrammar {
  Parser<Formula> formulaForm;
  Parser<Inference> inferenceForm;
  Parser<Equivalence> equivalence;
  Parser<Formula> formula;
  KeywordTable<Formula> formulaTable;
  KeywordTable<Inference> inferenceTable;
};

void buildEquivalence(FormulaGrammar& g) {
  auto word = [](std::string_view w, Equivalence e) {
    // Both words begin with "distrib-", so the first can match eight characters of
    // "distrib-or-and" before it fails; try_ lets the second start again from the same place.
    return token(parsing::try_(parsing::literal(w)), e);
  };
  g.equivalence = parsing::label(word("distrib-and-or", model::EDistribAndOr) |
                                     word("distrib-or-and", model::EDistribOrAnd),
                                 std::string(labelEquivalence));
}

void buildFormula(FormulaGrammar& g) {
  // formulaForm is still unset here. The reference only takes its address, so it must not be run
  // before the assignment at the end of this function.
  const Parser<Formula> sub = forwardRef(&g.formulaForm);
  const Parser<List<Formula>> subs = parenthesisedList(sub);
  g.formulaTable = {
      {"rr1", relationWithOne(rr1Rel(), &model::FRR1)},
      {"rr2", relationWithTwo(rr2Rel(), &model::FRR2)},
      {"and", parsing::map(subs, &model::FAnd)},
      {"or", parsing::map(subs, &model::FOr)},
      {"not", parsing::map(sub, &model::FNot)},
      {"forall", parsing::map(sub, &model::FForall)},
      {"exists", parsing::map(sub, &model::FExists)},
      // The count is written before the formula; the value holds the formula first.
      {"extend-sig", parsing::sequence<Formula>([sub](parsing::Seq& s) -> std::optional<Formula> {
         // For "(extend-sig 2 (true))" this reads 2, then FTrue, and yields FExtendSig(FTrue, 2).
         std::optional<Int> n = s(natural());
         if (!n) return std::nullopt;
         std::optional<Formula> f = s(sub);
         if (!f) return std::nullopt;
         return model::FExtendSig(std::move(*f), *n);
       })},
      {"true", parsing::pure(model::FTrue)},
      {"false", parsing::pure(model::FFalse)},
      {"restrict", parsing::sequence<Formula>([sub](parsing::Seq& s) -> std::optional<Formula> {
         std::optional<Formula> f = s(sub);
         if (!f) return std::nullopt;
         std::optional<List<Int>> xs = s(parenthesisedList1(natural()));
         if (!xs) return std::nullopt;
         return model::FRestrict(std::move(*f), std::move(*xs));
       })},
  };
  g.formulaForm = parsing::label(keywordForm(g.formulaTable), std::string(labelFormula));
  // Needs formulaForm to be assigned already, as it uses the parser itself and not a forward
  // reference. White space may come first, and nothing may remain behind the form.
  g.formula = whiteSpace() >> g.formulaForm << endOfInput();
}

void buildInference(FormulaGrammar& g) {
  const Parser<List<Int>> numbers = parenthesisedList(natural());
  g.inferenceTable = {
      {"rr1", relationWithOne(rr1Rel(), &model::IRR1)},
      {"rr2", relationWithTwo(rr2Rel(), &model::IRR2)},
      {"and", parsing::map(numbers, &model::IAnd)},
      {"or", parsing::map(numbers, &model::IOr)},
      {"not", parsing::map(natural(), &model::INot)},
      {"exists", parsing::map(natural(), &model::IExists)},
      {"rename",
       parsing::sequence<Inference>([numbers](parsing::Seq& s) -> std::optional<Inference> {
         // "(rename 3 (1 0))" gives IRename(3, [1, 0]); the list may be empty.
         std::optional<Int> p = s(natural());
         if (!p) return std::nullopt;
         std::optional<List<Int>> xs = s(numbers);
         if (!xs) return std::nullopt;
         return model::IRename(*p, std::move(*xs));
       })},
      {"nnf", parsing::map(natural(), &model::INNFPlus)},
      {"replace", parsing::sequence<Inference>(
                      [eq = g.equivalence](parsing::Seq& s) -> std::optional<Inference> {
                        // "(replace distrib-and-or (0) 4)" gives IRepl(EDistribAndOr, [0], 4). The
                        // equivalence parser was copied into the lambda when the table was built.
                        std::optional<Equivalence> e = s(eq);
                        if (!e) return std::nullopt;
                        std::optional<List<Int>> xs = s(parenthesisedList1(natural()));
                        if (!xs) return std::nullopt;
                        std::optional<Int> p = s(natural());
                        if (!p) return std::nullopt;
                        return model::IRepl(*e, std::move(*xs), *p);
                      })},
  };
  g.inferenceForm = parsing::label(keywordForm(g.inferenceTable), std::string(labelInference));
}

// Built once; the forward references point into this object, which lives as long as the
// program.
const FormulaGrammar& grammar() {
  static FormulaGrammar g;
  // The object is filled in place so that its address is final before a reference to it is taken.
  // Threads that arrive during the first call wait until this initialiser has finished. The build
  // functions must not call grammar() or the accessors below, because re-entering the
  // initialisation of a static is undefined behaviour.
  static const bool built = [] {
    buildEquivalence(g);
    buildFormula(g);
    buildInference(g);
    return true;
  }();
  (void)built;
  return g;
}

} // namespace

// These references stay valid for the rest of the program; whichever accessor is called first pays
// for building the whole grammar.
const Parser<model::Formula>& formulaForm() { return grammar().formulaForm; }
const Parser<model::Inference>& inferenceForm() { return grammar().inferenceForm; }
const Parser<model::Equivalence>& equivalenceKeyword() { return grammar().equivalence; }
const Parser<model::Formula>& formula() { return grammar().formula; }
const KeywordTable<model::Formula>& formulaKeywords() { return grammar().formulaTable; }
const KeywordTable<model::Inference>& inferenceKeywords() { return grammar().inferenceTable; }

} // namespace quorlin::readers::cert
