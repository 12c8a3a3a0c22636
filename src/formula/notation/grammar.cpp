/*
 * Builds the parsers for the formula notation and turns text straight into formula values, with
 * each bound variable replaced by its distance from the innermost binder. Tokens combine into
 * atoms and atoms into connective levels; a looser level copies the parser of the tighter one, so
 * levels must be assigned from the tightest up. Recursion back to a looser level goes through
 * forward references to member addresses. Quantifiers push names on a stack in the Impl, variables
 * look them up there, and open property forms take their count from the environment read. Relation
 * expressions use no names, so one shared instance serves them.
 */
#include "src/formula/notation/grammar.hpp"

#include "src/certificate/tokens.hpp"
#include "src/formula/notation/operators.hpp"
#include "src/util/sys_unexpected.hpp"

#include <string>

namespace quorlin::notation {

namespace P = quorlin::parsing;
using namespace quorlin::model;

namespace {

// A reference to a parser defined later (recursion): the readers' forward
// reference, which counts one nesting level per pass, so that deep input
// stops with a parse error.
using readers::cert::forwardRef;

Parser<Unit> tok(SpellingList s) { return spellingToken(s); }

// Operands joined by one connective, folded when there is more than one.
// The connective's failure ends the chain; once it has matched, an operand
// is required.
template <class T, class Fold>
Parser<T> infixLevel(Parser<T> operand, SpellingList connective, Fold fold) {
  // Copies the operand parser as it is now, so the operand member has to be assigned before the
  // level above it is built.
  Parser<std::vector<T>> rest = P::many(tok(connective) >> operand);
  return P::sequence<T>([operand, rest, fold](P::Seq& s) -> std::optional<T> {
    std::optional<T> x = s(operand);
    if (!x) return std::nullopt;
    std::optional<std::vector<T>> xs = s(rest);
    if (!xs) return std::nullopt;
    // A lone operand passes through unwrapped, which lets input without connectives climb all
    // levels and keep its shape. For three operands a, b, c the first read gives a, the repetition
    // gives [b, c], and the fold receives [a, b, c] in reading order; how they associate is up to
    // the fold, which is called with at least two.
    if (xs->empty()) return x;
    List<T> all;
    all.reserve(xs->size() + 1);
    all.push_back(std::move(*x));
    for (T& y : *xs)
      all.push_back(std::move(y));
    return fold(all);
  });
}

// A count read, then a keyword: the open forms read their count first.
template <class T, class Build>
Parser<T> countedKeyword(const EnvironmentRead& read, Property p, SpellingList kw, Build build) {
  // Reading the count consumes nothing, so a keyword that does not match leaves the input where it
  // was and the next alternative can be tried. The result of `build` may itself be a function that
  // holds the count and waits for an argument.
  return P::sequence<T>(
      [n = propertyCount(read, p), k = tok(kw), build](P::Seq& s) -> std::optional<T> {
        std::optional<Int> count = s(n);
        if (!count || !s(k)) return std::nullopt;
        return build(*count);
      });
}

// Keeps both parsers as members because the recursive references point at the members themselves,
// not at copies of their values.
struct RelationGrammar {
  Parser<RR2_rel> expression;
  Parser<RR2_rel> operand;

  RelationGrammar() {
    // Both members are still unset here. The forward references take only their addresses and look
    // at the parsers when input is read, after the constructor has filled them in.
    Parser<RR2_rel> operandRec = forwardRef(&operand);
    Parser<RR2_rel> expressionRec = forwardRef(&expression);
    // A complement applies to one operand only, so it binds tighter than every connective; a wider
    // expression needs parentheses. As it recurses into `operand`, complements can be stacked.
    Parser<RR2_rel> complement =
        tok(spelling::negation) >> P::map(operandRec, [](RR2_rel r) { return r2Neg(r); });
    Parser<RR2_rel> group =
        P::between(tok(spelling::leftParen), tok(spelling::rightParen), expressionRec);
    // Must be set before the first `infixLevel` below, which copies it.
    operand = complement | group | labelledRelationOperator();
    auto inter = infixLevel(operand, spelling::conjunction,
                            [](const List<RR2_rel>& rs) { return r2InterChain(rs); });
    auto unite = infixLevel(inter, spelling::disjunction,
                            [](const List<RR2_rel>& rs) { return r2UnionChain(rs); });
    auto implies = infixLevel(unite, spelling::implication,
                              [](const List<RR2_rel>& rs) { return r2ImpliesChain(rs); });
    expression = infixLevel(implies, spelling::equivalence,
                            [](const List<RR2_rel>& rs) { return r2IffChain(rs); });
  }
  // A copy would hold parsers that still point at the members of the source object, so copying is
  // ruled out.
  RelationGrammar(const RelationGrammar&) = delete;
  RelationGrammar& operator=(const RelationGrammar&) = delete;
};

// Built on first use and kept for the rest of the program, which keeps the addresses inside the
// forward references valid for every parser copied out of it.
const RelationGrammar& relationGrammar() {
  static const RelationGrammar g;
  return g;
}

using TermTemplate = std::function<Formula(Int)>;
using PairTermTemplate = std::function<Formula(const StepPair&, Int)>;
using RelationTermTemplate = std::function<Formula(const RR2_rel&, Int)>;
using ListTemplate = std::function<Formula(const List<Int>&, const List<Int>&)>;
using PairTemplate = std::function<Formula(const StepPair&)>;
using RelationTemplate = std::function<Formula(const RR2_rel&)>;

// Applies a keyword's template to the argument read after it.
template <class F, class A, class Apply>
auto withArgument(Parser<F> keywordParser, Parser<A> argument, Apply apply) {
  using R = std::invoke_result_t<const Apply&, const F&, const A&>;
  // The keyword yields a function and the argument its input, so keywords of one argument shape
  // share one parser for that argument. The result type follows from what `apply` returns. A
  // failure of either part fails the whole form.
  return P::sequence<R>([keywordParser, argument, apply](P::Seq& s) -> std::optional<R> {
    std::optional<F> f = s(keywordParser);
    if (!f) return std::nullopt;
    std::optional<A> a = s(argument);
    if (!a) return std::nullopt;
    return apply(*f, *a);
  });
}

} // namespace

// ---------------------------------------------------------------------------
// Pieces that do not depend on bound names.

EnvironmentRead environmentRead() { return P::askEnv<ExtensionFunction>(); }

Parser<Property> propertyConstant(Property p) { return P::pure(p); }

// Depends on neither bound names nor the extension function, so a single static instance can be
// shared by all grammars; the same holds for the other static parsers below.
Parser<StepPair> stepKindPair() {
  static const Parser<StepPair> p = keyword(spelling::stepArrow, defaultStepPair()) |
                                    keyword(spelling::parallelArrow, parallelStepPair());
  return p;
}

// Without a left parenthesis the default step pair is the result. Between parentheses a step arrow
// is required, unlike in the variable arguments, where the arrow is optional and the parentheses
// are not.
Parser<StepPair> optionalStepArgument() {
  static const Parser<StepPair> p =
      P::option(defaultStepPair(),
                P::between(tok(spelling::leftParen), tok(spelling::rightParen), stepKindPair()));
  return p;
}

// Falls back to `stepFwd0()` when no parenthesis follows. With one, a full relation expression is
// accepted, down to the equivalence level.
Parser<RR2_rel> optionalRelationArgument() {
  static const Parser<RR2_rel> p =
      P::option(stepFwd0(), P::between(tok(spelling::leftParen), tok(spelling::rightParen),
                                       relationExpression()));
  return p;
}

Parser<std::pair<List<Int>, List<Int>>> listPairArgument() {
  using Lists = std::pair<List<Int>, List<Int>>;
  // Both lists and the comma are mandatory. The text ([0],[1, 2]) gives the pair of [0] and [1,
  // 2], and the order is kept since the templates take the two lists as separate parameters.
  static const Parser<Lists> p =
      P::sequence<Lists>([open = tok(spelling::leftParen), comma = tok(spelling::comma),
                          close = tok(spelling::rightParen),
                          list = bracketedNumberList()](P::Seq& s) -> std::optional<Lists> {
        if (!s(open)) return std::nullopt;
        std::optional<List<Int>> is = s(list);
        if (!is || !s(comma)) return std::nullopt;
        std::optional<List<Int>> js = s(list);
        if (!js || !s(close)) return std::nullopt;
        return Lists{std::move(*is), std::move(*js)};
      });
  return p;
}

Parser<RR2_rel> relationExpression() { return relationGrammar().expression; }
Parser<RR2_rel> relationOperand() { return relationGrammar().operand; }

Parser<std::function<Formula(Formula)>> restrictionPrefix() {
  static const Parser<std::function<Formula(Formula)>> p =
      P::map(bracketedNumberList(), [](List<Int> xs) {
        return std::function<Formula(Formula)>(
            [xs = std::move(xs)](Formula f) { return FRestrict(std::move(f), xs); });
      });
  return p;
}

Parser<Int> propertyCount(const EnvironmentRead& read, Property p) {
  // The function is applied inside the map, at run time, so one built parser can give different
  // counts under different environments.
  return P::map(read, [p](const ExtensionFunction& f) { return f(p); });
}

Parser<Formula> openPropertyValue(const EnvironmentRead& read, Property p, Formula t) {
  // The template is captured once but a parser can run many times, so each run passes it on
  // without moving from it. With a count of 2 for p the result is FExtendSig(t, 2).
  return P::map(propertyCount(read, p), [t = std::move(t)](Int n) { return FExtendSig(t, n); });
}

Parser<PropertyReading> certifiablePropertyValue(const EnvironmentRead& read, Property p,
                                                 Formula t) {
  // Keeps p beside the formula because the count alone does not tell which property it was looked
  // up for.
  return P::map(propertyCount(read, p), [p, t = std::move(t)](Int n) {
    return PropertyReading{p, FExtendSig(t, n)};
  });
}

// ---------------------------------------------------------------------------
// The grammar proper.

struct Grammar::Impl {
  // Copied into the open forms while `build` runs, so replacing it afterwards would not change
  // parsers already built.
  EnvironmentRead read;
  // Bound names, innermost last.
  std::vector<Name> names;

  // These members are filled in by `build` in dependency order. Later parsers copy earlier ones,
  // except where a forward reference is used.
  Parser<Int> variable;
  Parser<Int> variableArgument;
  Parser<std::pair<StepPair, Int>> stepAndVariableArgument;
  Parser<std::pair<RR2_rel, Int>> relationAndVariableArgument;
  Parser<Formula> relationAtom;
  Parser<Formula> formulaEquivalence;
  Parser<Formula> formulaImplication;
  Parser<Formula> formulaDisjunction;
  Parser<Formula> formulaConjunction;
  Parser<Formula> formulaNegation;
  Parser<Formula> atomicFormula;
  Parser<CertifiableResult> certifiable;

  // Pushes names for the duration of a scope; pops them also on failure or
  // when a nesting abort unwinds the parse.
  struct Scope {
    std::vector<Name>& names;
    std::size_t count;
    // The stack wants the innermost name at the back. For pushed names a, b the flag set stores b,
    // a and makes a index 0; the flag unset stores a, b and makes b index 0.
    Scope(std::vector<Name>& ns, const std::vector<Name>& pushed, bool innermostFirst)
        : names(ns), count(pushed.size()) {
      if (innermostFirst)
        names.insert(names.end(), pushed.rbegin(), pushed.rend());
      else
        names.insert(names.end(), pushed.begin(), pushed.end());
    }
    // Removes as many names as were pushed, without checking which ones, so scopes have to end in
    // the reverse order of their creation. Local variables guarantee that.
    ~Scope() { names.resize(names.size() - count); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  explicit Impl(EnvironmentRead r) : read(std::move(r)) {}
  // The built parsers capture `this` and member addresses, so an Impl has to stay at the address
  // where it was built.
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void build();
  Parser<Int> buildVariable();
  Parser<Formula> buildTermPropertyGroup();
  void buildArguments();
  Parser<Formula> buildQuantifierBody(Formula (*q)(Formula));
  Parser<CertifiableResult> buildCertifiable();

  // A parser of the instance's, run at the names bound where it runs; the
  // member is read at run time, after `build` has set it.
  static Parser<Formula> level(const std::shared_ptr<Impl>& impl, Parser<Formula> Impl::*member);
};

Parser<Int> Grammar::Impl::buildVariable() {
  // The position is taken before the identifier is consumed, so that the error for an unbound name
  // can point at its start.
  return P::sequence<Int>(
      [this, pos = P::getPosition(), ident = identifierToken()](P::Seq& s) -> std::optional<Int> {
        std::optional<P::SourcePos> at = s(pos);
        std::optional<Name> name = s(ident);
        if (!at || !name) return std::nullopt;
        // Searching from the back lets an inner binder hide an outer one of the same name. With
        // names [x, y, x], x is found at i = 2 and gives 3 - 1 - 2 = 0, while y gives 3 - 1 - 1 =
        // 1. An empty stack skips the loop, so any name is then reported as unbound.
        for (std::size_t i = names.size(); i-- > 0;)
          if (names[i] == *name) return static_cast<Int>(names.size() - 1 - i);
        // A name no quantifier binds: reported at its first character.
        s(readers::sysUnexpectedAt<Unit>(*at, "variable `" + P::encodeUtf8(*name) +
                                                  "': closed formula expected"));
        return std::nullopt;
      });
}

// Copies `variable` into every parser it makes, so it may run only after that member is set.
void Grammar::Impl::buildArguments() {
  Parser<Unit> open = tok(spelling::leftParen);
  Parser<Unit> close = tok(spelling::rightParen);
  Parser<Unit> comma = tok(spelling::comma);
  Parser<Int> varClose = variable << close;

  variableArgument = open >> varClose;
  // The comma belongs to the optional part: an arrow must be followed by one, and a text with only
  // a variable gets the default step pair.
  stepAndVariableArgument = P::sequence<std::pair<StepPair, Int>>(
      [open, varClose, sel = P::option(defaultStepPair(), stepKindPair() << comma)](
          P::Seq& s) -> std::optional<std::pair<StepPair, Int>> {
        if (!s(open)) return std::nullopt;
        std::optional<StepPair> p = s(sel);
        if (!p) return std::nullopt;
        std::optional<Int> x = s(varClose);
        if (!x) return std::nullopt;
        return std::pair<StepPair, Int>{*p, *x};
      });
  // Same shape with a relation expression in front of the comma; a lone variable is paired with
  // `stepFwd0()`.
  relationAndVariableArgument = P::sequence<std::pair<RR2_rel, Int>>(
      [open, varClose, rel = P::option(stepFwd0(), relationExpression() << comma)](
          P::Seq& s) -> std::optional<std::pair<RR2_rel, Int>> {
        if (!s(open)) return std::nullopt;
        std::optional<RR2_rel> r = s(rel);
        if (!r) return std::nullopt;
        std::optional<Int> x = s(varClose);
        if (!x) return std::nullopt;
        return std::pair<RR2_rel, Int>{*r, *x};
      });
  // Infix in the text, but the relation comes first in the formula: with names [x, y], x before an
  // operator r and y after it gives FRR2(r, 1, 0).
  relationAtom = P::sequence<Formula>(
      [v = variable, op = labelledRelationOperator()](P::Seq& s) -> std::optional<Formula> {
        std::optional<Int> i = s(v);
        if (!i) return std::nullopt;
        std::optional<RR2_rel> r = s(op);
        if (!r) return std::nullopt;
        std::optional<Int> j = s(v);
        if (!j) return std::nullopt;
        return FRR2(std::move(*r), *i, *j);
      });
}

Parser<Formula> Grammar::Impl::buildTermPropertyGroup() {
  // The three keyword tables are split by the argument their templates take: a variable, a step
  // pair with a variable, or a relation with a variable. The variable is mandatory in all of them,
  // which is what tells these forms from the whole-system forms using the same keywords.
  Parser<TermTemplate> plainKeywords = keywordChoice<TermTemplate>({
      {spelling::kwCR, crTermTemplate},
      {spelling::kwWCR, wcrTermTemplate},
      {spelling::kwWN, wnTermTemplate},
      {spelling::kwNFP, nfpTermTemplate},
      {spelling::kwSN, snTermTemplate},
      {spelling::kwNF, nfTermTemplate},
  });
  Parser<PairTermTemplate> pairKeywords = keywordChoice<PairTermTemplate>({
      {spelling::kwSCR, scrTermTemplate},
      {spelling::kwUN, unTermTemplate},
  });
  Parser<RelationTermTemplate> relationKeywords = keywordChoice<RelationTermTemplate>({
      {spelling::kwDiamond, diamondTermTemplate},
      {spelling::kwInf, infTermTemplate},
      {spelling::kwFin, finTermTemplate},
  });

  Parser<Formula> plain = withArgument(plainKeywords, variableArgument,
                                       [](const TermTemplate& t, Int x) { return t(x); });
  Parser<Formula> withPair =
      withArgument(pairKeywords, stepAndVariableArgument,
                   [](const PairTermTemplate& t, const std::pair<StepPair, Int>& a) {
                     return t(a.first, a.second);
                   });
  Parser<Formula> withRelation =
      withArgument(relationKeywords, relationAndVariableArgument,
                   [](const RelationTermTemplate& t, const std::pair<RR2_rel, Int>& a) {
                     return t(a.first, a.second);
                   });
  // The group gives back everything it read when it fails, so that the same
  // keyword can be read again by the property forms of the whole system.
  return P::try_(P::choice<Formula>({plain, withPair, withRelation}));
}

Parser<Formula> Grammar::Impl::buildQuantifierBody(Formula (*q)(Formula)) {
  // Has to be a forward reference, since `build` calls this method before the equivalence level
  // exists. It also makes each nested quantifier count towards the nesting limit.
  Parser<Formula> topRec = forwardRef(&formulaEquivalence);
  return P::sequence<Formula>(
      [this, q, topRec, namesList = identifierList(), open = tok(spelling::leftParen),
       close = tok(spelling::rightParen)](P::Seq& s) -> std::optional<Formula> {
        std::optional<std::vector<Name>> bound = s(namesList);
        if (!bound || !s(open)) return std::nullopt;
        // The last name written is the innermost binder.
        Scope scope(names, *bound, /*innermostFirst=*/false);
        // Runs while the scope is alive, so the variables of the body see the new names. A return
        // on failure ends the scope as well.
        std::optional<Formula> f = s(topRec);
        if (!f || !s(close)) return std::nullopt;
        // Wraps the body once per name. For names x y the stack ends in x, y, so y is index 0 and
        // x is index 1 in the body, and the result q(q(body)) has the inner q bind y and the outer
        // one x. A repeated name still gets its own binder, though lookup finds only the last.
        Formula result = std::move(*f);
        for (std::size_t i = 0; i < bound->size(); ++i)
          result = q(std::move(result));
        return result;
      });
}

Parser<CertifiableResult> Grammar::Impl::buildCertifiable() {
  auto reading = [](Property p, Formula f) { return CertifiableResult{PropertyReading{p, f}}; };
  // The count is read before the keyword.
  auto fixed = [this](Property p, SpellingList kw, const Formula& t) {
    // The reading is made before the keyword is tested and is dropped if the keyword does not
    // match; `<<` keeps the left result.
    return P::map(certifiablePropertyValue(read, p, t) << tok(kw),
                  [](PropertyReading r) { return CertifiableResult{std::move(r)}; });
  };

  Parser<CertifiableResult> unc = fixed(Property::UNC, spelling::kwUNC, uncTemplate());
  Parser<CertifiableResult> cr = fixed(Property::CR, spelling::kwCR, crTemplate());
  Parser<CertifiableResult> nfp = fixed(Property::NFP, spelling::kwNFP, nfpTemplate());

  // Both keywords use the count of COM and report COM; only the template differs. The count is
  // therefore read once, ahead of the keyword choice.
  Parser<CertifiableResult> commutation = P::sequence<CertifiableResult>(
      [n = propertyCount(read, Property::COM),
       kw = keywordChoice<ListTemplate>(
           {{spelling::kwCom, commutationTemplate}, {spelling::kwLCom, localCommutationTemplate}}),
       arg = listPairArgument(), reading](P::Seq& s) -> std::optional<CertifiableResult> {
        std::optional<Int> count = s(n);
        if (!count) return std::nullopt;
        std::optional<ListTemplate> t = s(kw);
        if (!t) return std::nullopt;
        auto lists = s(arg);
        if (!lists) return std::nullopt;
        return reading(Property::COM, FExtendSig((*t)(lists->first, lists->second), *count));
      });

  // "UN", else "WCR", else "SCR": each reads the count of its own property.
  using Counted = std::function<CertifiableResult(const StepPair&)>;
  auto stepForm = [&](Property p, SpellingList kw, PairTemplate t) {
    // The argument comes after the keyword, so the match yields a function holding property,
    // template and count, and `steps` applies it to the pair read next. Captures are by value
    // because the parser outlives this helper.
    return countedKeyword<Counted>(read, p, kw, [p, t, reading](Int n) {
      return Counted(
          [p, t, n, reading](const StepPair& pair) { return reading(p, FExtendSig(t(pair), n)); });
    });
  };
  Parser<Counted> stepKeywords = P::choice<Counted>({
      stepForm(Property::UNR, spelling::kwUN, [](const StepPair& x) { return unrFormula(x); }),
      stepForm(Property::WCR, spelling::kwWCR,
               [](const StepPair& x) { return confluenceTemplate(x); }),
      stepForm(Property::SCR, spelling::kwSCR,
               [](const StepPair& x) { return strongConfluenceTemplate(x); }),
  });
  Parser<CertifiableResult> steps =
      withArgument(stepKeywords, optionalStepArgument(),
                   [](const Counted& f, const StepPair& pair) { return f(pair); });

  // Uses the count of CR and reports CR as its property. This differs from the open diamond among
  // the atomic formulas, which does not consult the extension function.
  Parser<CertifiableResult> diamond = P::sequence<CertifiableResult>(
      [n = propertyCount(read, Property::CR), kw = tok(spelling::kwDiamond),
       arg = optionalRelationArgument(), reading](P::Seq& s) -> std::optional<CertifiableResult> {
        std::optional<Int> count = s(n);
        if (!count || !s(kw)) return std::nullopt;
        std::optional<RR2_rel> r = s(arg);
        if (!r) return std::nullopt;
        return reading(Property::CR, FExtendSig(diamondTemplate(*r), *count));
      });

  Parser<CertifiableResult> forms =
      P::choice<CertifiableResult>({unc, cr, nfp, commutation, steps, diamond});
  // Copies the equivalence level, so this method has to run after that member is assigned.
  Parser<CertifiableResult> plain =
      P::map(formulaEquivalence, [](Formula f) { return CertifiableResult{std::move(f)}; });
  // Property forms win over the general grammar. A text that starts with CR and goes on with a
  // connective yields the reading for CR and leaves the connective unread, so a caller that wants
  // the whole text has to check for the end itself.
  return forms | plain;
}

void Grammar::Impl::build() {
  // Comes first because the argument parsers and the relation atom copy it.
  variable = buildVariable();
  buildArguments();
  // These three stand for levels assigned further down, so the atoms can refer to them before they
  // exist.
  Parser<Formula> topRec = forwardRef(&formulaEquivalence);
  Parser<Formula> atomRec = forwardRef(&atomicFormula);
  Parser<Formula> negationRec = forwardRef(&formulaNegation);

  auto constant = [](SpellingList kw, const Formula& f) { return keyword(kw, f); };
  // The open forms read their count before their keyword.
  auto open = [this](Property p, SpellingList kw, const Formula& t) {
    // With a count of 2 for CR, the CR keyword yields FExtendSig(crTemplate(), 2), while the GCR
    // constant yields the bare template.
    return openPropertyValue(read, p, t) << tok(kw);
  };

  Parser<Formula> parenthesised =
      P::between(tok(spelling::leftParen), tok(spelling::rightParen), topRec);

  // "GCom", "GLCom", "Com", "LCom", then the two lists.
  auto openLists = [this](SpellingList kw, Formula (*t)(const List<Int>&, const List<Int>&)) {
    // The count is fixed when the keyword matches; the returned template only waits for the two
    // lists. It has the same type as the plain templates, so both kinds fit in one choice.
    return countedKeyword<ListTemplate>(read, Property::COM, kw, [t](Int n) {
      return ListTemplate(
          [t, n](const List<Int>& is, const List<Int>& js) { return FExtendSig(t(is, js), n); });
    });
  };
  // The first two entries give the template as it is, the last two wrap it in FExtendSig with the
  // count of COM.
  Parser<ListTemplate> listKeywords = P::choice<ListTemplate>({
      keyword<ListTemplate>(spelling::kwGCom, commutationTemplate),
      keyword<ListTemplate>(spelling::kwGLCom, localCommutationTemplate),
      openLists(spelling::kwCom, commutationTemplate),
      openLists(spelling::kwLCom, localCommutationTemplate),
  });
  Parser<Formula> lists =
      withArgument(listKeywords, listPairArgument(),
                   [](const ListTemplate& t, const std::pair<List<Int>, List<Int>>& ij) {
                     return t(ij.first, ij.second);
                   });

  // "GUN", "GWCR", "GSCR", "UN", "WCR", "SCR", then an optional step pair.
  auto openPair = [this](Property p, SpellingList kw, PairTemplate t) {
    return countedKeyword<PairTemplate>(read, p, kw, [t](Int n) {
      return PairTemplate([t, n](const StepPair& pair) { return FExtendSig(t(pair), n); });
    });
  };
  // Named once so that the plain and the counted form of a keyword cannot drift apart in the
  // template they use.
  PairTemplate unr = [](const StepPair& p) { return unrFormula(p); };
  PairTemplate wcr = [](const StepPair& p) { return confluenceTemplate(p); };
  PairTemplate scr = [](const StepPair& p) { return strongConfluenceTemplate(p); };
  Parser<PairTemplate> pairKeywords = P::choice<PairTemplate>({
      keyword(spelling::kwGUN, unr),
      keyword(spelling::kwGWCR, wcr),
      keyword(spelling::kwGSCR, scr),
      openPair(Property::UNR, spelling::kwUN, unr),
      openPair(Property::WCR, spelling::kwWCR, wcr),
      openPair(Property::SCR, spelling::kwSCR, scr),
  });
  Parser<Formula> pairs =
      withArgument(pairKeywords, optionalStepArgument(),
                   [](const PairTemplate& t, const StepPair& pair) { return t(pair); });

  // "Gdiamond", "diamond", then an optional relation. The open diamond keeps
  // its fixed count whatever the extension function says.
  Parser<RelationTemplate> diamondKeywords = keywordChoice<RelationTemplate>({
      {spelling::kwGDiamond, [](const RR2_rel& r) { return diamondTemplate(r); }},
      {spelling::kwDiamond, [](const RR2_rel& r) { return openDiamondTemplate(r); }},
  });
  Parser<Formula> diamonds =
      withArgument(diamondKeywords, optionalRelationArgument(),
                   [](const RelationTemplate& t, const RR2_rel& r) { return t(r); });

  // Takes an atomic formula as its operand, so the prefix binds tighter than any connective: [0]
  // before a conjunction restricts its first operand only. Prefixes can be stacked, the leftmost
  // becoming the outermost restriction.
  Parser<Formula> restriction = P::sequence<Formula>(
      [prefix = restrictionPrefix(), atomRec](P::Seq& s) -> std::optional<Formula> {
        std::optional<std::function<Formula(Formula)>> restrict = s(prefix);
        if (!restrict) return std::nullopt;
        std::optional<Formula> f = s(atomRec);
        if (!f) return std::nullopt;
        return (*restrict)(std::move(*f));
      });

  // The term property group has to precede the whole-system forms: CR followed by a parenthesised
  // variable must be read as a term property, and a bare CR falls through to the open form after
  // the group has given its input back.
  atomicFormula = P::choice<Formula>({
      parenthesised,
      buildTermPropertyGroup(),
      constant(spelling::kwGUNC, uncTemplate()),
      constant(spelling::kwGCR, crTemplate()),
      constant(spelling::kwGNFP, nfpTemplate()),
      open(Property::UNC, spelling::kwUNC, uncTemplate()),
      open(Property::CR, spelling::kwCR, crTemplate()),
      open(Property::NFP, spelling::kwNFP, nfpTemplate()),
      constant(spelling::kwWN, wnTemplate()),
      constant(spelling::kwSN, snTemplate()),
      lists,
      pairs,
      diamonds,
      tok(spelling::forall) >> buildQuantifierBody(FForall),
      tok(spelling::exists) >> buildQuantifierBody(FExists),
      restriction,
      relationAtom,
  });

  // Recurses into itself, so two negations give FNot(FNot(f)). As the operand is at this level,
  // negating a conjunction takes parentheses.
  formulaNegation =
      (tok(spelling::negation) >> P::map(negationRec, [](Formula f) { return FNot(f); })) |
      atomicFormula;
  // From here on each level copies the one just assigned, which sets the precedence. For a
  // conjunction of a and b followed by a disjunction with c, the conjunction level folds [a, b]
  // first and the disjunction level then folds that result with c.
  formulaConjunction = infixLevel(formulaNegation, spelling::conjunction,
                                  [](const List<Formula>& fs) { return fAndList(fs); });
  formulaDisjunction = infixLevel(formulaConjunction, spelling::disjunction,
                                  [](const List<Formula>& fs) { return fOrList(fs); });
  formulaImplication = infixLevel(formulaDisjunction, spelling::implication,
                                  [](const List<Formula>& fs) { return fImpliesChain(fs); });
  formulaEquivalence = infixLevel(formulaImplication, spelling::equivalence,
                                  [](const List<Formula>& fs) { return fIffChain(fs); });
  // Last, because it copies the finished equivalence level.
  certifiable = buildCertifiable();
}

// Building is a separate step after construction, so the captured `this` already refers to the
// final heap object. Copies of a Grammar share this object and with it the name stack, so they
// must not run at the same time either.
Grammar::Grammar(EnvironmentRead read) : impl_(std::make_shared<Impl>(std::move(read))) {
  impl_->build();
}

// The names are pushed when the parser runs, not when it is made, so parsers made with different
// names can coexist on one grammar. With bound names {x, y}, x resolves to 0 and y to 1.
Parser<Formula> Grammar::formula(std::vector<Name> boundNames) const {
  return Parser<Formula>::make([impl = impl_, bound = std::move(boundNames)](P::Context& c) {
    Impl::Scope scope(impl->names, bound, /*innermostFirst=*/true);
    return impl->formulaEquivalence.run(c);
  });
}

Parser<Formula> Grammar::qelmFormula() const {
  // The operators group from the left and keep the formula as the result. Unread text after a
  // complete formula makes the parse fail.
  return skipWhiteSpace() >> formula() << endOfInput();
}

Parser<CertifiableResult> Grammar::certifiableFormula() const {
  // The wrapper holds a shared pointer, so the returned parser stays usable after the Grammar is
  // gone. Storing such a pointer inside the Impl's own parsers would form a cycle that never frees
  // it.
  return Parser<CertifiableResult>::make(
      [impl = impl_](P::Context& c) { return impl->certifiable.run(c); });
}

Parser<Int> Grammar::boundVariable() const {
  // Pushes no names itself; outside a running scope the stack is empty and every variable is
  // rejected.
  return Parser<Int>::make([impl = impl_](P::Context& c) { return impl->variable.run(c); });
}

Parser<Int> Grammar::variableArgument() const {
  return Parser<Int>::make([impl = impl_](P::Context& c) { return impl->variableArgument.run(c); });
}

Parser<std::pair<StepPair, Int>> Grammar::stepAndVariableArgument() const {
  return Parser<std::pair<StepPair, Int>>::make(
      [impl = impl_](P::Context& c) { return impl->stepAndVariableArgument.run(c); });
}

Parser<std::pair<RR2_rel, Int>> Grammar::relationAndVariableArgument() const {
  return Parser<std::pair<RR2_rel, Int>>::make(
      [impl = impl_](P::Context& c) { return impl->relationAndVariableArgument.run(c); });
}

Parser<Formula> Grammar::relationAtom() const {
  return Parser<Formula>::make([impl = impl_](P::Context& c) { return impl->relationAtom.run(c); });
}

Parser<Formula> Grammar::quantifierBody(Formula (*q)(Formula)) const {
  // A new body parser is built on each call, and it refers to the Impl by plain pointer. The
  // captured `impl` below looks idle but keeps that object alive as long as the parser exists.
  Parser<Formula> body = impl_->buildQuantifierBody(q);
  return Parser<Formula>::make([impl = impl_, body](P::Context& c) { return body.run(c); });
}

Parser<Formula> Grammar::Impl::level(const std::shared_ptr<Impl>& impl,
                                     Parser<Formula> Impl::*member) {
  // Takes a pointer to the member instead of the parser itself, so one wrapper serves all levels
  // and shares ownership of the Impl.
  return Parser<Formula>::make([impl, member](P::Context& c) { return ((*impl).*member).run(c); });
}

// Unlike `formula`, these accessors push no names, so they can be used inside a quantifier body
// and see the names bound there.
Parser<Formula> Grammar::formulaEquivalence() const {
  return Impl::level(impl_, &Impl::formulaEquivalence);
}
Parser<Formula> Grammar::formulaImplication() const {
  return Impl::level(impl_, &Impl::formulaImplication);
}
Parser<Formula> Grammar::formulaDisjunction() const {
  return Impl::level(impl_, &Impl::formulaDisjunction);
}
Parser<Formula> Grammar::formulaConjunction() const {
  return Impl::level(impl_, &Impl::formulaConjunction);
}
Parser<Formula> Grammar::formulaNegation() const {
  return Impl::level(impl_, &Impl::formulaNegation);
}
Parser<Formula> Grammar::atomicFormula() const { return Impl::level(impl_, &Impl::atomicFormula); }

} // namespace quorlin::notation
