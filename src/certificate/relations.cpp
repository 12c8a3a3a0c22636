/*
 * Builds the relation parsers as one linked grammar, held in a single static object and handed out
 * by const reference. The leaves come first, because the later builders copy them into their
 * argument parsers. The GTT, RR2 and RR1 builders then each fill a keyword table and turn it into
 * a parenthesised form. References among these three forms go through the address of a grammar
 * field, so a form can name one that is still unbuilt, and no parser may run until all four
 * builders are done.
 */
#include "src/certificate/relations.hpp"

#include <string>
#include <utility>

namespace quorlin::readers::cert {

namespace {

using model::Ext_step;
using model::GTT_rel;
using model::List;
using model::Pos_step;
using model::RR1_rel;
using model::RR2_rel;
using model::Trs;

// `A` is deduced from both the parser and the constructor, so the constructor must take exactly
// the parser's result type, by value.
template <class R, class A>
Parser<R> unary(Parser<A> a, R (*ctor)(A)) {
  return parsing::map(std::move(a), ctor);
}

// Reads `a` and then `b`, stopping at the first that fails, so `ctor` only ever sees two complete
// values in input order.
template <class R, class A, class B>
Parser<R> binary(Parser<A> a, Parser<B> b, R (*ctor)(A, B)) {
  return parsing::sequence<R>(
      [a = std::move(a), b = std::move(b), ctor](parsing::Seq& s) -> std::optional<R> {
        std::optional<A> x = s(a);
        if (!x) return std::nullopt;
        std::optional<B> y = s(b);
        if (!y) return std::nullopt;
        return ctor(std::move(*x), std::move(*y));
      });
}

// The relation parsers hold pointers to `gtt`, `rr2` and `rr1` in this object, so it must stay at
// one address once building has begun; a copy's parsers would still run the original's fields.
struct RelationGrammar {
  Parser<GTT_rel> gtt;
  Parser<RR2_rel> rr2;
  Parser<RR1_rel> rr1;
  Parser<Pos_step> pos;
  Parser<Ext_step> ext;
  Parser<Int> proj;
  Parser<Trs> trs;
  Parser<List<Trs>> trsList;
  KeywordTable<GTT_rel> gttTable;
  KeywordTable<RR2_rel> rr2Table;
  KeywordTable<RR1_rel> rr1Table;
};

// Must run before the other builders: they take `pos`, `ext`, `proj` and `trsList` by value, and
// would otherwise copy parsers that are not set yet.
void buildLeaves(RelationGrammar& g) {
  using parsing::char_;
  using parsing::literal;
  using parsing::try_;

  // "e", "root", ">" and "any" are read character by character: a partial "root" or "any"
  // fails after consuming input. ">=" and "non-root" give back what they read.
  g.pos = parsing::label(parsing::choice<Pos_step>({
                             token(char_(U'e'), model::PRoot),
                             token(literal("root"), model::PRoot),
                             token(try_(literal(">=")), model::PAny),
                             token(char_(U'>'), model::PNonRoot),
                             token(try_(literal("non-root")), model::PNonRoot),
                             token(literal("any"), model::PAny),
                         }),
                         std::string(labelStepPosition));

  // ">=" stands before ">", which would otherwise match its first character and leave "=" behind.
  // "single" needs `try_` because "strictparallel" also starts with "s": without backtracking, the
  // later entry would not be tried.
  g.ext = parsing::choice<Ext_step>({
      token(char_(U'1'), model::ESingle),
      token(try_(literal("single")), model::ESingle),
      token(try_(literal(">=")), model::EParallel),
      token(try_(literal("parallel")), model::EParallel),
      token(char_(U'>'), model::EStrictParallel),
      token(try_(literal("strictparallel")), model::EStrictParallel),
  });

  g.proj = token(char_(U'1'), Int{1}) | token(char_(U'2'), Int{2});

  // The "-" of a right-to-left reference touches the digits; white space may follow it.
  const Parser<bool> backward = parsing::option(
      false, parsing::map(parsing::skip(char_(U'-')) >> whiteSpace(), [](Unit) { return true; }));
  // "3-" gives `Bwd(3)`. For "3 -" the option sees the space and answers false, so the result is
  // `Fwd(3)` and the "-" is left for whatever parser comes next.
  g.trs = parsing::sequence<Trs>([backward](parsing::Seq& s) -> std::optional<Trs> {
    std::optional<Int> n = s(decimalDigits());
    if (!n) return std::nullopt;
    std::optional<bool> bwd = s(backward);
    if (!bwd || !s(whiteSpace())) return std::nullopt;
    return *bwd ? model::Bwd(*n) : model::Fwd(*n);
  });
  // No separator is required after a "-": "(0 1-2)" reads as `Fwd(0)`, `Bwd(1)`, `Fwd(2)`. An
  // empty "()" fails, since at least one reference is needed.
  g.trsList = parenthesisedList1(g.trs);
}

void buildGtt(RelationGrammar& g) {
  // `g.gtt` is still unset here; the reference looks it up only when it runs, after the assignment
  // below.
  const Parser<GTT_rel> gtt = forwardRef(&g.gtt);
  g.gttTable = {
      {"root-step", unary(g.trsList, &model::ARoot)}, {"inverse", unary(gtt, &model::GInv)},
      {"aunion", binary(gtt, gtt, &model::AUnion)},   {"atc", unary(gtt, &model::ATrancl)},
      {"gtc", unary(gtt, &model::GTrancl)},           {"acomp", binary(gtt, gtt, &model::AComp)},
      {"gcomp", binary(gtt, gtt, &model::GComp)},     {"gstep+", unary(g.trsList, &model::GSteps)},
  };
  g.gtt = keywordForm(g.gttTable);
}

void buildRr2(RelationGrammar& g) {
  const Parser<GTT_rel> gtt = forwardRef(&g.gtt);
  const Parser<RR2_rel> rr2 = forwardRef(&g.rr2);
  const Parser<RR1_rel> rr1 = forwardRef(&g.rr1);
  // The arguments of "gtt" in fixed order: "(gtt (root-step (0)) >= >)" gives `R2GTT` of `ARoot`
  // over `Fwd(0)`, with `PAny` and `EStrictParallel`. The same ">=" in third place would mean
  // `EParallel`.
  const Parser<RR2_rel> gttArgs = parsing::sequence<RR2_rel>(
      [gtt, pos = g.pos, ext = g.ext](parsing::Seq& s) -> std::optional<RR2_rel> {
        std::optional<GTT_rel> a = s(gtt);
        if (!a) return std::nullopt;
        std::optional<Pos_step> p = s(pos);
        if (!p) return std::nullopt;
        std::optional<Ext_step> e = s(ext);
        if (!e) return std::nullopt;
        return model::R2GTT(std::move(*a), *p, *e);
      });
  const Parser<List<Trs>>& ts = g.trsList;
  // "step" may stand before "step=" and "step+" because a keyword matches only with a delimiter
  // behind it. "step!" and "stepsnf" are two spellings of one constructor. The table must be
  // complete before `keywordForm` below, which copies its entries.
  g.rr2Table = {
      {"gtt", gttArgs},
      {"id", unary(rr1, &model::R2Diag)},
      {"product", binary(rr1, rr1, &model::R2Prod)},
      {"inverse", unary(rr2, &model::R2Inv)},
      {"union", binary(rr2, rr2, &model::R2Union)},
      {"inter", binary(rr2, rr2, &model::R2Inter)},
      {"diff", binary(rr2, rr2, &model::R2Diff)},
      {"comp", binary(rr2, rr2, &model::R2Comp)},
      {"equality", parsing::pure(model::R2Eq)},
      {"reflcl", unary(rr2, &model::R2Reflc)},
      {"step", unary(ts, &model::R2Step)},
      {"step=", unary(ts, &model::R2StepEq)},
      {"parallel-step", unary(ts, &model::R2ParStep)},
      {"step+", unary(ts, &model::R2Steps)},
      {"step*", unary(ts, &model::R2StepsEq)},
      {"step!", unary(ts, &model::R2StepsNF)},
      {"stepsnf", unary(ts, &model::R2StepsNF)},
      {"root-step", unary(ts, &model::R2RootStep)},
      {"root-step=", unary(ts, &model::R2RootStepEq)},
      {"root-step+", unary(ts, &model::R2RootSteps)},
      {"root-step*", unary(ts, &model::R2RootStepsEq)},
      {"non-root-step", unary(ts, &model::R2NonRootStep)},
      {"non-root-step=", unary(ts, &model::R2NonRootStepEq)},
      {"non-root-step+", unary(ts, &model::R2NonRootSteps)},
      {"non-root-step*", unary(ts, &model::R2NonRootStepsEq)},
      {"meet", unary(ts, &model::R2Meet)},
      {"join", unary(ts, &model::R2Join)},
  };
  g.rr2 = parsing::label(keywordForm(g.rr2Table), std::string(labelRR2));
}

void buildRr1(RelationGrammar& g) {
  const Parser<RR2_rel> rr2 = forwardRef(&g.rr2);
  const Parser<RR1_rel> rr1 = forwardRef(&g.rr1);
  // "union", "inter" and "diff" take RR1 operands here, unlike their RR2 namesakes, while "inf",
  // "fin" and "proj" lead back into RR2.
  g.rr1Table = {
      {"terms", parsing::pure(model::R1Terms)},     {"nf", unary(g.trsList, &model::R1NF)},
      {"inf", unary(rr2, &model::R1Inf)},           {"proj", binary(g.proj, rr2, &model::R1Proj)},
      {"union", binary(rr1, rr1, &model::R1Union)}, {"inter", binary(rr1, rr1, &model::R1Inter)},
      {"diff", binary(rr1, rr1, &model::R1Diff)},   {"fin", unary(rr2, &model::R1Fin)},
  };
  g.rr1 = parsing::label(keywordForm(g.rr1Table), std::string(labelRR1));
}

// Built once; the forward references point into this object, which lives as long as the
// program.
const RelationGrammar& grammar() {
  static RelationGrammar g;
  // Initialising this local static runs the builders once, even under concurrent first calls. They
  // work on the `g` passed in and must not call the accessors below, which would re-enter this
  // initialisation.
  static const bool built = [] {
    buildLeaves(g);
    buildGtt(g);
    buildRr2(g);
    buildRr1(g);
    return true;
  }();
  (void)built;
  return g;
}

} // namespace

// The first call to any of these accessors builds the whole grammar; later calls only return a
// reference into it.
const Parser<model::RR2_rel>& rr2Rel() { return grammar().rr2; }
const Parser<model::RR1_rel>& rr1Rel() { return grammar().rr1; }
const Parser<model::GTT_rel>& gttRel() { return grammar().gtt; }
const Parser<model::Pos_step>& posStep() { return grammar().pos; }
const Parser<model::Ext_step>& extStep() { return grammar().ext; }
const Parser<Int>& projIndex() { return grammar().proj; }
const Parser<model::Trs>& trsRef() { return grammar().trs; }
const Parser<model::List<model::Trs>>& trsList() { return grammar().trsList; }
const KeywordTable<model::GTT_rel>& gttKeywords() { return grammar().gttTable; }
const KeywordTable<model::RR2_rel>& rr2Keywords() { return grammar().rr2Table; }
const KeywordTable<model::RR1_rel>& rr1Keywords() { return grammar().rr1Table; }

} // namespace quorlin::readers::cert
