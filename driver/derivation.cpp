/*
 * Writes a certificate for a formula as numbered steps, each giving its inference and the formula
 * it states. Deriver visits subformulas bottom-up and remembers each result by node, so that
 * parents can cite the steps of their children, while Renderer turns formulas and relations into
 * text. A Variation, when present, selects other inferences for the same connective. A step may
 * state an equivalent formula instead of the one asked for, so parents are built from what their
 * children stated.
 */
#include "driver/derivation.hpp"

#include "base/fatal.hpp"
#include "platform/parsing/error.hpp"
#include "src/formula/notation/notation.hpp"
#include "src/problem/parse.hpp"
#include "src/util/open_terms.hpp"

#include <memory>
#include <unordered_map>
#include <utility>
#include <variant>

namespace quorlin::driver {

namespace {

using zep::Formula;
using zep::Formula_alt;
using zep::Gtt_rel;
using zep::Rr1_rel;
using zep::Rr2_rel;

// ---- Rendering in certificate syntax --------------------------------------------------------

// A piece of output still to write: literal text or a value to expand.
using Piece = std::variant<std::string, Gtt_rel, Rr1_rel, Rr2_rel, Formula>;

// Numbers separated by spaces, a backward one marked with a trailing minus: 0 forward and 1
// backward give (0 1-), and no references give ().
std::string refList(const std::vector<zep::Ftrs>& refs) {
  std::string s = "(";
  for (std::size_t i = 0; i < refs.size(); ++i) {
    if (i > 0) s += ' ';
    s += refs[i].number().to_string();
    if (refs[i].is_bwd()) s += '-';
  }
  return s + ")";
}

const char* posName(zep::Pos_step p) {
  switch (p) {
  case zep::PRoot:
    return "root";
  case zep::PNonRoot:
    return "non-root";
  case zep::PAny:
    break;
  }
  return "any";
}

const char* extName(zep::Ext_step e) {
  switch (e) {
  case zep::ESingle:
    return "single";
  case zep::EParallel:
    return "parallel";
  case zep::EStrictParallel:
    break;
  }
  return "strictparallel";
}

// Keeps the pieces still to write on an explicit stack, which is empty between calls to render, so
// one Renderer can append many values to the same string.
class Renderer {
public:
  explicit Renderer(std::string& out) : out_(out) {}

  void render(Piece first) {
    stack_.push_back(std::move(first));
    while (!stack_.empty()) {
      // Moved out before it is expanded, because expand pushes onto stack_ and could invalidate a
      // reference to its top.
      Piece p = std::move(stack_.back());
      stack_.pop_back();
      std::visit([this](const auto& x) { expand(x); }, p);
    }
  }

private:
  // Pushes the pieces so that they are written in the order given.
  void emit(std::vector<Piece> pieces) {
    // Last piece first, since the stack pops from the back: for a negation the opening text ends
    // on top, then the body is expanded in full before the closing parenthesis surfaces.
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
      stack_.push_back(std::move(*it));
  }

  void expand(const std::string& text) { out_ += text; }

  void expand(const Gtt_rel& g) {
    switch (g.alt()) {
    case zep::Gtt_alt::ARoot:
      out_ += "(root-step " + refList(g.refs()) + ")";
      return;
    case zep::Gtt_alt::GInv:
      return emit({"(inverse ", g.arg(), ")"});
    case zep::Gtt_alt::AUnion:
      return emit({"(aunion ", g.left(), " ", g.right(), ")"});
    case zep::Gtt_alt::ATrancl:
      return emit({"(atc ", g.arg(), ")"});
    case zep::Gtt_alt::GTrancl:
      return emit({"(gtc ", g.arg(), ")"});
    case zep::Gtt_alt::AComp:
      return emit({"(acomp ", g.left(), " ", g.right(), ")"});
    case zep::Gtt_alt::GComp:
      return emit({"(gcomp ", g.left(), " ", g.right(), ")"});
    }
  }

  void expand(const Rr1_rel& s) {
    switch (s.alt()) {
    case zep::Rr1_alt::R1Terms:
      out_ += "(terms)";
      return;
    case zep::Rr1_alt::R1NF:
      out_ += "(nf " + refList(s.refs()) + ")";
      return;
    case zep::Rr1_alt::R1Inf:
      return emit({"(inf ", s.rr2(), ")"});
    case zep::Rr1_alt::R1Proj:
      return emit({"(proj " + s.component().to_string() + " ", s.rr2(), ")"});
    case zep::Rr1_alt::R1Union:
      return emit({"(union ", s.left(), " ", s.right(), ")"});
    case zep::Rr1_alt::R1Inter:
      return emit({"(inter ", s.left(), " ", s.right(), ")"});
    case zep::Rr1_alt::R1Diff:
      return emit({"(diff ", s.left(), " ", s.right(), ")"});
    }
  }

  void expand(const Rr2_rel& r) {
    switch (r.alt()) {
    case zep::Rr2_alt::R2GTT_Rel:
      return emit(
          {"(gtt ", r.gtt(), std::string(" ") + posName(r.pos()) + " " + extName(r.ext()) + ")"});
    case zep::Rr2_alt::R2Diag:
      return emit({"(id ", r.rr1(), ")"});
    case zep::Rr2_alt::R2Prod:
      return emit({"(product ", r.rr1_left(), " ", r.rr1_right(), ")"});
    case zep::Rr2_alt::R2Inv:
      return emit({"(inverse ", r.arg(), ")"});
    case zep::Rr2_alt::R2Union:
      return emit({"(union ", r.left(), " ", r.right(), ")"});
    case zep::Rr2_alt::R2Inter:
      return emit({"(inter ", r.left(), " ", r.right(), ")"});
    case zep::Rr2_alt::R2Diff:
      return emit({"(diff ", r.left(), " ", r.right(), ")"});
    case zep::Rr2_alt::R2Comp:
      return emit({"(comp ", r.left(), " ", r.right(), ")"});
    }
  }

  void expand(const Formula& f) {
    switch (f.alt()) {
    case Formula_alt::FRR1:
      return emit({"(rr1 ", f.rr1(), " " + f.var().to_string() + ")"});
    case Formula_alt::FRR2:
      return emit(
          {"(rr2 ", f.rr2(), " " + f.var1().to_string() + " " + f.var2().to_string() + ")"});
    case Formula_alt::FAnd:
    case Formula_alt::FOr: {
      // The members sit in a list of their own, so a and b under FAnd give (and (a b)), and an
      // empty list gives (and ()).
      std::vector<Piece> ps{f.alt() == Formula_alt::FAnd ? "(and (" : "(or ("};
      bool first = true;
      for (Formula g : f.list()) {
        if (!first) ps.emplace_back(" ");
        first = false;
        ps.emplace_back(std::move(g));
      }
      ps.emplace_back("))");
      return emit(std::move(ps));
    }
    case Formula_alt::FNot:
      return emit({"(not ", f.body(), ")"});
    case Formula_alt::FExists:
      return emit({"(exists ", f.body(), ")"});
    case Formula_alt::FForall:
      return emit({"(forall ", f.body(), ")"});
    }
  }

  std::string& out_;
  std::vector<Piece> stack_;
};

// ---- Derivation -------------------------------------------------------------------------------

// Draws the choices of a varied derivation (splitmix64: the same numbers on every platform).
class Variation {
public:
  explicit Variation(std::uint64_t seed) : state_(seed) {}
  // A choice among `n` (n >= 1).
  unsigned pick(unsigned n) {
    // The state moves by a fixed step per draw and the lines below only scramble a copy of it, so
    // the seed and the number of earlier draws fix the value. The remainder keeps it in 0 to n -
    // 1; n = 0 would divide by zero.
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<unsigned>((z ^ (z >> 31)) % n);
  }

private:
  std::uint64_t state_;
};

// Serves one derivation: the step counter, the two tables and the output string advance together,
// so an index stored in done_ or negated_ refers to a step already written to out_.
class Deriver {
public:
  // Without a variation the derivation is the plain one.
  Deriver(std::string& out, Variation* vary) : out_(out), render_(out), vary_(vary) {}

  // Derives `root` and returns the index of the step that states it (after the restating
  // normal-form step, when one is needed).
  std::size_t derive(const Formula& root) {
    struct Frame {
      Formula f;
      bool expanded;
    };
    // Post-order walk: a node is popped once to schedule its children and again to be finished.
    // Children are pushed in order and popped in reverse, so in a plain derivation of the
    // conjunction of two distinct atoms a and b, b becomes step 0, a step 1, and the conjunction
    // cites (1 0).
    std::vector<Frame> stack{{root, false}};
    while (!stack.empty()) {
      Frame fr = std::move(stack.back());
      stack.pop_back();
      if (done_.count(&fr.f.node()) != 0) continue;
      if (!fr.expanded) {
        // Pushed beneath its children, so they all have entries in done_ when finish looks them
        // up.
        stack.push_back({fr.f, true});
        for (const Formula& kid : kids(fr.f))
          if (done_.count(&kid.node()) == 0) stack.push_back({kid, false});
        continue;
      }
      done_.emplace(&fr.f.node(), finish(fr.f));
    }
    const Derived& d = done_.at(&root.node());
    // The plain treatment of a disjunction states a negated conjunction instead, and formulas
    // built over it inherit that, so one step at the root settles all such differences together.
    if (d.formula == root) return d.step;
    return step("(nnf " + std::to_string(d.step) + ")", root);
  }

private:
  // The formula is what the step states, which may differ from the node it was derived for; later
  // steps must be built on it, not on the node.
  struct Derived {
    std::size_t step;
    Formula formula;
  };

  static std::vector<Formula> kids(const Formula& f) {
    switch (f.alt()) {
    case Formula_alt::FAnd:
    case Formula_alt::FOr: {
      std::vector<Formula> out;
      for (Formula g : f.list())
        out.push_back(std::move(g));
      return out;
    }
    case Formula_alt::FNot:
    case Formula_alt::FExists:
    case Formula_alt::FForall:
      return {f.body()};
    case Formula_alt::FRR1:
    case Formula_alt::FRR2:
      break;
    }
    return {};
  }

  // Writes one step and returns its index.
  std::size_t step(const std::string& inference, const Formula& stated) {
    std::size_t index = count_++;
    out_ += "(" + std::to_string(index) + " " + inference + "\n   ";
    render_.render(stated);
    out_ += ")\n";
    return index;
  }

  // The negation of a derived step, written once per step.
  Derived negation(const Derived& d) {
    // Keyed by step, not by formula address: two disjunctions that share a member cite the same
    // negation step.
    auto it = negated_.find(d.step);
    if (it != negated_.end()) return it->second;
    Formula f = zep::FNot(d.formula);
    Derived n{step("(not " + std::to_string(d.step) + ")", f), f};
    negated_.emplace(d.step, n);
    return n;
  }

  std::string list(const std::vector<Derived>& ds) {
    std::string s = "(";
    for (std::size_t i = 0; i < ds.size(); ++i)
      s += (i > 0 ? " " : "") + std::to_string(ds[i].step);
    return s + ")";
  }

  static std::vector<Formula> formulas(const std::vector<Derived>& ds) {
    std::vector<Formula> out;
    for (const Derived& d : ds)
      out.push_back(d.formula);
    return out;
  }

  // The step of f once every direct subformula has its step.
  Derived finish(const Formula& f) {
    std::vector<Derived> ks;
    for (const Formula& kid : kids(f))
      ks.push_back(done_.at(&kid.node()));
    // One draw for each derived node, atoms included, so the choices depend on the visiting order.
    // Way 0 is the plain form, also taken when there is no variation.
    const unsigned way = vary_ ? vary_->pick(3) : 0;
    switch (f.alt()) {
    case Formula_alt::FRR1:
      return {step("(rr1 " + relation(f.rr1()) + " " + f.var().to_string() + ")", f), f};
    case Formula_alt::FRR2:
      return {step("(rr2 " + relation(f.rr2()) + " " + f.var1().to_string() + " " +
                       f.var2().to_string() + ")",
                   f),
              f};
    case Formula_alt::FNot:
      if (way == 1) {
        // Three negations, then the normal form takes two of them away.
        Derived once = fresh_negation(ks[0]);
        Derived thrice = fresh_negation(fresh_negation(once));
        return restated(thrice, once.formula);
      }
      return negation(ks[0]);
    case Formula_alt::FAnd: {
      if (way == 1 && !ks.empty()) {
        // Not (not a or not b ...), then the normal form.
        std::vector<Derived> negs;
        for (const Derived& k : ks)
          negs.push_back(negation(k));
        Formula g = zep::FOr(formulas(negs));
        Derived d = fresh_negation({step("(or " + list(negs) + ")", g), g});
        return restated(d, zep::FAnd(formulas(ks)));
      }
      // An empty conjunction has to take the plain path, as picking among zero members would
      // divide by zero.
      if (way == 2 && !ks.empty()) {
        // The members shuffled, some of them twice, then the normal form.
        std::vector<Derived> mixed = ks;
        const unsigned extra = vary_->pick(3);
        for (unsigned i = 0; i < extra; ++i)
          mixed.push_back(ks[vary_->pick(static_cast<unsigned>(ks.size()))]);
        for (std::size_t i = mixed.size(); i > 1; --i)
          std::swap(mixed[i - 1], mixed[vary_->pick(static_cast<unsigned>(i))]);
        // States the members exactly as mixed, to match the cited steps; restated then returns to
        // the original order. If nothing was repeated and the order came out unchanged, the
        // formulas are equal and no normal-form step is written.
        Formula g = zep::FAnd(formulas(mixed));
        return restated({step("(and " + list(mixed) + ")", g), g}, zep::FAnd(formulas(ks)));
      }
      Formula g = zep::FAnd(formulas(ks));
      return {step("(and " + list(ks) + ")", g), g};
    }
    case Formula_alt::FExists: {
      if (way == 1) {
        // The body doubly negated under the quantifier, then the normal form.
        Derived twice = fresh_negation(fresh_negation(ks[0]));
        Formula g = zep::FExists(twice.formula);
        return restated({step("(exists " + std::to_string(twice.step) + ")", g), g},
                        zep::FExists(ks[0].formula));
      }
      Formula g = zep::FExists(ks[0].formula);
      return {step("(exists " + std::to_string(ks[0].step) + ")", g), g};
    }
    case Formula_alt::FOr: {
      // Way 1 is the direct inference. Ways 0 and 2 both go through De Morgan, and only way 2
      // restates the outcome as a disjunction at once.
      if (way == 1) {
        Formula g = zep::FOr(formulas(ks));
        return {step("(or " + list(ks) + ")", g), g};
      }
      std::vector<Derived> negs;
      for (const Derived& k : ks)
        negs.push_back(negation(k));
      // With members at steps 1 and 0 and no earlier negations, steps 2 and 3 negate them, 4 is
      // the conjunction and 5 its negation, which is what a parent cites in way 0.
      Formula g = zep::FAnd(formulas(negs));
      Derived d = negation({step("(and " + list(negs) + ")", g), g});
      return way == 2 ? restated(d, zep::FOr(formulas(ks))) : d;
    }
    case Formula_alt::FForall: {
      // With the body at step 4 as the latest step, 5 negates it, 6 is the existential and 7 its
      // negation; 7 states the negated existential, not the universal quantifier.
      Derived n = negation(ks[0]);
      Formula g = zep::FExists(n.formula);
      Derived d = negation({step("(exists " + std::to_string(n.step) + ")", g), g});
      // The universal quantifier itself, stated through the normal form.
      return way != 0 ? restated(d, zep::FForall(ks[0].formula)) : d;
    }
    }
    return ks[0];
  }

  // A new negation step, even when the premise was negated before.
  Derived fresh_negation(const Derived& d) {
    // Not recorded in negated_, so a chain of negations gets new steps and the one that negation
    // shares stays the same.
    Formula f = zep::FNot(d.formula);
    return {step("(not " + std::to_string(d.step) + ")", f), f};
  }

  // A normal-form step that states `g` (which must have the normal form of d's formula).
  Derived restated(const Derived& d, const Formula& g) {
    if (d.formula == g) return d;
    return {step("(nnf " + std::to_string(d.step) + ")", g), g};
  }

  template <class R>
  static std::string relation(const R& r) {
    // Built in a separate string because render_ writes straight to out_, where the step that will
    // contain this text has not been opened yet.
    std::string s;
    Renderer(s).render(r);
    return s;
  }

  std::string& out_;
  Renderer render_;
  std::size_t count_ = 0;
  // Keyed by node address: the formula being derived keeps every node alive.
  std::unordered_map<const void*, Derived> done_;
  std::unordered_map<std::size_t, Derived> negated_;
  Variation* vary_;
};

} // namespace

// The answer selects only the closing claim: with last at 5, true appends (nonempty 5) and false
// (empty 5), after the same steps.
std::string DerivedSteps::certificate(bool answer) const {
  return steps + (answer ? "(nonempty " : "(empty ") + std::to_string(last) + ")\n";
}

DerivedSteps plainDerivation(const zep::Formula& formula) {
  DerivedSteps d;
  d.last = Deriver(d.steps, nullptr).derive(formula);
  return d;
}

DerivedSteps variedDerivation(const zep::Formula& formula, std::uint64_t seed) {
  // Must outlive the Deriver, which keeps a pointer to it and draws from it throughout derive.
  Variation vary(seed);
  DerivedSteps d;
  d.last = Deriver(d.steps, &vary).derive(formula);
  return d;
}

zep::Formula checkerFormula(const std::vector<readers::Problem>& systems,
                            const std::string& formulaText) {
  parsing::Result<CertifiableFormula> formula =
      notation::parseCertifiableFormula(readers::neededExtension(allRules(systems)), formulaText);
  if (!formula) fatal(parsing::renderParseError(formula.error()));
  // The certificate is not needed: an empty one translates to nothing.
  model::Certificate none({}, model::Nonempty, 0);
  return checkerInputs(systems, true, formula.value(), none).formula;
}

} // namespace quorlin::driver
