/*
 * Turns parenthesised relations, formulas and inferences into model values by recursive descent,
 * with a method for each kind of form. A method takes a nesting level, reads "(" and a keyword,
 * lets the keyword's constructor choose which arguments to read, and ends with ")"; text that does
 * not fit throws Decline out of the whole reading. The methods share one cursor and one depth
 * count. An inference leaves its relation behind for the formula of the same step, so the
 * inference has to be read first. While skimming, the same calls consume the same text but return
 * placeholders.
 */
#include "src/certificate/fast_reader.hpp"

#include <iterator>
#include <utility>

namespace quorlin::readers::cert::direct {

// The table is a function-local static: it is built on the first call, once even when several
// threads arrive together. Its keys are views of string literals, so they stay valid for the whole
// program.
const WordTable<GTT_rel::Ctor>& gttWords() {
  using C = GTT_rel::Ctor;
  static const WordTable<C> t{{"root-step", C::ARoot}, {"inverse", C::GInv}, {"aunion", C::AUnion},
                              {"atc", C::ATrancl},     {"gtc", C::GTrancl},  {"acomp", C::AComp},
                              {"gcomp", C::GComp},     {"gstep+", C::GSteps}};
  return t;
}

const WordTable<RR2_rel::Ctor>& rr2Words() {
  using C = RR2_rel::Ctor;
  // Words are compared whole, after keyword() has cut them at a delimiter, so "step" and "step+"
  // can share a bucket and the order here does not matter. "step!" and "stepsnf" are two spellings
  // of one constructor.
  static const WordTable<C> t{{"gtt", C::R2GTT},
                              {"id", C::R2Diag},
                              {"product", C::R2Prod},
                              {"inverse", C::R2Inv},
                              {"union", C::R2Union},
                              {"inter", C::R2Inter},
                              {"diff", C::R2Diff},
                              {"comp", C::R2Comp},
                              {"equality", C::R2Eq},
                              {"reflcl", C::R2Reflc},
                              {"step", C::R2Step},
                              {"step=", C::R2StepEq},
                              {"parallel-step", C::R2ParStep},
                              {"step+", C::R2Steps},
                              {"step*", C::R2StepsEq},
                              {"step!", C::R2StepsNF},
                              {"stepsnf", C::R2StepsNF},
                              {"root-step", C::R2RootStep},
                              {"root-step=", C::R2RootStepEq},
                              {"root-step+", C::R2RootSteps},
                              {"root-step*", C::R2RootStepsEq},
                              {"non-root-step", C::R2NonRootStep},
                              {"non-root-step=", C::R2NonRootStepEq},
                              {"non-root-step+", C::R2NonRootSteps},
                              {"non-root-step*", C::R2NonRootStepsEq},
                              {"meet", C::R2Meet},
                              {"join", C::R2Join}};
  return t;
}

const WordTable<RR1_rel::Ctor>& rr1Words() {
  using C = RR1_rel::Ctor;
  static const WordTable<C> t{{"terms", C::R1Terms}, {"nf", C::R1NF},       {"inf", C::R1Inf},
                              {"proj", C::R1Proj},   {"union", C::R1Union}, {"inter", C::R1Inter},
                              {"diff", C::R1Diff},   {"fin", C::R1Fin}};
  return t;
}

// A word listed here but unknown to the grammar would make this reader accept text that the
// grammar rejects. A word missing here merely makes it decline, which costs a second reading but
// gives the same result.
const WordTable<Formula::Ctor>& formulaWords() {
  using C = Formula::Ctor;
  static const WordTable<C> t{{"rr1", C::FRR1},          {"rr2", C::FRR2},
                              {"and", C::FAnd},          {"or", C::FOr},
                              {"not", C::FNot},          {"forall", C::FForall},
                              {"exists", C::FExists},    {"extend-sig", C::FExtendSig},
                              {"true", C::FTrue},        {"false", C::FFalse},
                              {"restrict", C::FRestrict}};
  return t;
}

const WordTable<Inference::Ctor>& inferenceWords() {
  using C = Inference::Ctor;
  static const WordTable<C> t{{"rr1", C::IRR1},       {"rr2", C::IRR2},     {"and", C::IAnd},
                              {"or", C::IOr},         {"not", C::INot},     {"exists", C::IExists},
                              {"rename", C::IRename}, {"nnf", C::INNFPlus}, {"replace", C::IRepl}};
  return t;
}

// The rewrite-step relations, by constructor: all take a list of rewrite systems.
RR2_rel stepRelation(RR2_rel::Ctor k, List<Trs> ts) {
  using C = RR2_rel::Ctor;
  switch (k) {
  case C::R2Step:
    return model::R2Step(std::move(ts));
  case C::R2StepEq:
    return model::R2StepEq(std::move(ts));
  case C::R2Steps:
    return model::R2Steps(std::move(ts));
  case C::R2StepsEq:
    return model::R2StepsEq(std::move(ts));
  case C::R2StepsNF:
    return model::R2StepsNF(std::move(ts));
  case C::R2ParStep:
    return model::R2ParStep(std::move(ts));
  case C::R2RootStep:
    return model::R2RootStep(std::move(ts));
  case C::R2RootStepEq:
    return model::R2RootStepEq(std::move(ts));
  case C::R2RootSteps:
    return model::R2RootSteps(std::move(ts));
  case C::R2RootStepsEq:
    return model::R2RootStepsEq(std::move(ts));
  case C::R2NonRootStep:
    return model::R2NonRootStep(std::move(ts));
  case C::R2NonRootStepEq:
    return model::R2NonRootStepEq(std::move(ts));
  case C::R2NonRootSteps:
    return model::R2NonRootSteps(std::move(ts));
  case C::R2NonRootStepsEq:
    return model::R2NonRootStepsEq(std::move(ts));
  case C::R2Meet:
    return model::R2Meet(std::move(ts));
  // R2Join lands here, and so would a constructor without a case of its own, so a new step
  // relation needs a case as well as a word in the table.
  default:
    return model::R2Join(std::move(ts));
  }
}

GTT_rel Reader::gtt() {
  // Counts this form until the method returns: the 200th open level passes, the 201st declines.
  // The count is shared with the other recursive forms, so a mix of formulas and relations is
  // bounded as a whole.
  Level level(depth_);
  open();
  using C = GTT_rel::Ctor;
  const C k = keyword(gttWords());
  // The operands are read in separate statements because C++ leaves the evaluation order of call
  // arguments unspecified, and the left one stands first in the text.
  auto two = [this](GTT_rel (*ctor)(GTT_rel, GTT_rel)) {
    GTT_rel a = gtt();
    GTT_rel b = gtt();
    return make(ctor, std::move(a), std::move(b));
  };
  GTT_rel g = [&] {
    switch (k) {
    case C::ARoot:
      return make(&model::ARoot, trsList());
    case C::GInv:
      return make(&model::GInv, gtt());
    case C::AUnion:
      return two(&model::AUnion);
    case C::ATrancl:
      return make(&model::ATrancl, gtt());
    case C::GTrancl:
      return make(&model::GTrancl, gtt());
    case C::AComp:
      return two(&model::AComp);
    case C::GComp:
      return two(&model::GComp);
    case C::GSteps:
      break;
    }
    // GSteps, the one case that breaks, is read here. Its list is consumed even while skimming,
    // because make() drops the value and not the reading.
    return make(&model::GSteps, trsList());
  }();
  close();
  return g;
}

// Which table applies depends on where the form stands, not on the word: "inverse" is R2Inv here
// but GInv in gtt().
RR2_rel Reader::rr2() {
  Level level(depth_);
  open();
  using C = RR2_rel::Ctor;
  const C k = keyword(rr2Words());
  auto two = [this](RR2_rel (*ctor)(RR2_rel, RR2_rel)) {
    RR2_rel a = rr2();
    RR2_rel b = rr2();
    return make(ctor, std::move(a), std::move(b));
  };
  RR2_rel r = [&] {
    switch (k) {
    case C::R2GTT: {
      // The parts are read in text order, and the same sign can mean different things in each: in
      // "(gtt (root-step (0)) >= >)" the position is PAny and the extension EStrictParallel, while
      // ">=" as the extension would be EParallel.
      GTT_rel g = gtt();
      const model::Pos_step p = posStep();
      const model::Ext_step e = extStep();
      return make(&model::R2GTT, std::move(g), p, e);
    }
    case C::R2Diag:
      return make(&model::R2Diag, rr1());
    case C::R2Prod: {
      RR1_rel a = rr1();
      RR1_rel b = rr1();
      return make(&model::R2Prod, std::move(a), std::move(b));
    }
    case C::R2Inv:
      return make(&model::R2Inv, rr2());
    case C::R2Union:
      return two(&model::R2Union);
    case C::R2Inter:
      return two(&model::R2Inter);
    case C::R2Diff:
      return two(&model::R2Diff);
    case C::R2Comp:
      return two(&model::R2Comp);
    case C::R2Eq:
      return model::R2Eq;
    case C::R2Reflc:
      return make(&model::R2Reflc, rr2());
    default:
      break;
    }
    // The remaining words take a list with at least one reference, so "(step ())" declines.
    // stepRelation() is given the constructor as a value, which does not fit make(), so skimming
    // is tested here directly.
    List<Trs> ts = trsList();
    return skimming_ ? placeholder<RR2_rel>() : stepRelation(k, std::move(ts));
  }();
  // This must stay the last read of the form: it sets closedAt_ just behind this ")", replacing
  // what inner forms left there, and relation() takes that as the end of the text to remember.
  close();
  return r;
}

// This method and rr2() call each other, for example in "(inf (id (terms)))", which takes three
// levels of the shared depth count.
RR1_rel Reader::rr1() {
  Level level(depth_);
  open();
  using C = RR1_rel::Ctor;
  const C k = keyword(rr1Words());
  auto two = [this](RR1_rel (*ctor)(RR1_rel, RR1_rel)) {
    RR1_rel a = rr1();
    RR1_rel b = rr1();
    return make(ctor, std::move(a), std::move(b));
  };
  RR1_rel s = [&] {
    switch (k) {
    case C::R1Terms:
      return model::R1Terms;
    case C::R1NF:
      return make(&model::R1NF, trsList());
    case C::R1Inf:
      return make(&model::R1Inf, rr2());
    case C::R1Proj: {
      // The index must be consumed before rr2() runs, hence its own statement; anything but 1 or 2
      // declines.
      const Int i = projIndex();
      return make(&model::R1Proj, i, rr2());
    }
    case C::R1Union:
      return two(&model::R1Union);
    case C::R1Inter:
      return two(&model::R1Inter);
    case C::R1Diff:
      return two(&model::R1Diff);
    case C::R1Fin:
      break;
    }
    return make(&model::R1Fin, rr2());
  }();
  close();
  return s;
}

Formula Reader::formula() {
  Level level(depth_);
  open();
  using C = Formula::Ctor;
  const C k = keyword(formulaWords());
  Formula f = [&] {
    switch (k) {
    case C::FRR1: {
      // With false, the text here is first compared with the relation the step's inference read,
      // and a match reuses that value. The match cannot stop inside a longer form, since the
      // remembered text runs from "(" to its matching ")".
      RR1_rel s = relation(seenRr1_, false, &Reader::rr1);
      const Int i = natural();
      return make(&model::FRR1, std::move(s), i);
    }
    case C::FRR2: {
      RR2_rel r = relation(seenRr2_, false, &Reader::rr2);
      const Int i = natural();
      const Int j = natural();
      return make(&model::FRR2, std::move(r), i, j);
    }
    case C::FAnd:
      return make(&model::FAnd, formulas());
    case C::FOr:
      return make(&model::FOr, formulas());
    case C::FNot:
      return make(&model::FNot, formula());
    case C::FExists:
      return make(&model::FExists, formula());
    case C::FForall:
      return make(&model::FForall, formula());
    case C::FTrue:
      return model::FTrue;
    case C::FFalse:
      return model::FFalse;
    case C::FExtendSig: {
      const Int n = natural();
      // Set whether or not values are built; layout() passes it on as the layout's extension flag.
      sawExtension_ = true;
      return make(&model::FExtendSig, formula(), n);
    }
    case C::FRestrict:
      break;
    }
    Formula g = formula();
    // The formula is already read at this point, so the list follows it in text order. An empty
    // list declines.
    return make(&model::FRestrict, std::move(g), naturals(true));
  }();
  close();
  return f;
}

// "(", zero or more formulas, ")". The formulas of all open lists share one stack.
List<Formula> Reader::formulas() {
  open();
  // Marks where this list begins above those still open. In "(and (A (or (B C))))", with A, B and
  // C standing for formulas, the outer base is 0 and the inner one 1; B and C are taken off again
  // before the finished "or" is pushed as the outer list's second item.
  const std::size_t base = formulaStack_.size();
  while (next('('))
    formulaStack_.push_back(formula());
  close();
  // Computed after the loop, because push_back may reallocate the stack and invalidate an earlier
  // iterator.
  const auto first = formulaStack_.begin() + static_cast<std::ptrdiff_t>(base);
  // Placeholders were pushed too and must go, or the enclosing list would take them as its own.
  if (skimming_) {
    formulaStack_.erase(first, formulaStack_.end());
    return {};
  }
  List<Formula> fs(std::make_move_iterator(first), std::make_move_iterator(formulaStack_.end()));
  formulaStack_.erase(first, formulaStack_.end());
  return fs;
}

Inference Reader::inference() {
  Level level(depth_);
  open();
  using C = Inference::Ctor;
  const C k = keyword(inferenceWords());
  Inference inf = [&] {
    switch (k) {
    case C::IRR1: {
      // With true, the relation is always read in full and kept with its text for the formula.
      // step() clears the kept value beforehand, so nothing carries over from the previous step.
      RR1_rel s = relation(seenRr1_, true, &Reader::rr1);
      const Int i = natural();
      return make(&model::IRR1, std::move(s), i);
    }
    case C::IRR2: {
      RR2_rel r = relation(seenRr2_, true, &Reader::rr2);
      const Int i = natural();
      const Int j = natural();
      return make(&model::IRR2, std::move(r), i, j);
    }
    case C::IAnd:
      return make(&model::IAnd, naturals(false));
    case C::IOr:
      return make(&model::IOr, naturals(false));
    case C::INot:
      return make(&model::INot, natural());
    case C::IExists:
      return make(&model::IExists, natural());
    case C::IRename: {
      const Int p = natural();
      return make(&model::IRename, p, naturals(false));
    }
    case C::INNFPlus:
      return make(&model::INNFPlus, natural());
    case C::IRepl:
      break;
    }
    const model::Equivalence e = equivalence();
    // Equivalence, list and final number are read in text order; unlike the lists of "and", "or"
    // and "rename", this one must not be empty.
    List<Int> xs = naturals(true);
    const Int p = natural();
    return make(&model::IRepl, e, std::move(xs), p);
  }();
  close();
  return inf;
}

} // namespace quorlin::readers::cert::direct
