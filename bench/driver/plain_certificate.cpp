// plain_certificate ANSWER FORMULA TRS_FILE...
//
// Prints a certificate, in the certificate file syntax, that is derived plainly from the formula
// as quorlin reads it for these rewrite systems: an atom is one relation step, negation,
// conjunction and the existential quantifier are one step each, a disjunction is the negated
// conjunction of the negated members and a universal quantifier the negated existential of the
// negated body. One normal-form step restates the formula when the derived one differs, and the
// claim follows the answer (nonempty for yes, empty for no).
//
// The formula, the rewrite systems and the fresh constants of property forms are read by the
// driver's own functions, so the certificate is the one a real run checks. Shared subformulas
// are derived once (steps are memoised by formula node), and nothing recurses on the depth of
// the input: the derivation and the printing keep explicit stacks.
#include "base/fatal.hpp"
#include "checker/values/formulas.hpp"
#include "driver/check.hpp"
#include "platform/parsing/error.hpp"
#include "platform/parsing/parser.hpp"
#include "src/formula/notation/notation.hpp"
#include "src/problem/parse.hpp"
#include "src/util/open_terms.hpp"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace quorlin::bench {

namespace {

using zep::Formula;
using zep::Formula_alt;
using zep::Gtt_rel;
using zep::Rr1_rel;
using zep::Rr2_rel;

// ---- Rendering in certificate syntax --------------------------------------------------------

// A piece of output still to write: literal text or a value to expand.
using Piece = std::variant<std::string, Gtt_rel, Rr1_rel, Rr2_rel, Formula>;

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

class Renderer {
public:
  explicit Renderer(std::string& out) : out_(out) {}

  void render(Piece first) {
    stack_.push_back(std::move(first));
    while (!stack_.empty()) {
      Piece p = std::move(stack_.back());
      stack_.pop_back();
      std::visit([this](const auto& x) { expand(x); }, p);
    }
  }

private:
  // Pushes the pieces so that they are written in the order given.
  void emit(std::vector<Piece> pieces) {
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

// ---- Plain derivation -------------------------------------------------------------------------

class Deriver {
public:
  explicit Deriver(std::string& out) : out_(out), render_(out) {}

  // Derives `root` and returns the index of the step that states it (after the restating
  // normal-form step, when one is needed).
  std::size_t derive(const Formula& root) {
    struct Frame {
      Formula f;
      bool expanded;
    };
    std::vector<Frame> stack{{root, false}};
    while (!stack.empty()) {
      Frame fr = std::move(stack.back());
      stack.pop_back();
      if (done_.count(&fr.f.node()) != 0) continue;
      if (!fr.expanded) {
        stack.push_back({fr.f, true});
        for (const Formula& kid : kids(fr.f))
          if (done_.count(&kid.node()) == 0) stack.push_back({kid, false});
        continue;
      }
      done_.emplace(&fr.f.node(), finish(fr.f));
    }
    const Derived& d = done_.at(&root.node());
    if (d.formula == root) return d.step;
    return step("(nnf " + std::to_string(d.step) + ")", root);
  }

private:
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
    switch (f.alt()) {
    case Formula_alt::FRR1:
      return {step("(rr1 " + relation(f.rr1()) + " " + f.var().to_string() + ")", f), f};
    case Formula_alt::FRR2:
      return {step("(rr2 " + relation(f.rr2()) + " " + f.var1().to_string() + " " +
                       f.var2().to_string() + ")",
                   f),
              f};
    case Formula_alt::FNot:
      return negation(ks[0]);
    case Formula_alt::FAnd: {
      Formula g = zep::FAnd(formulas(ks));
      return {step("(and " + list(ks) + ")", g), g};
    }
    case Formula_alt::FExists: {
      Formula g = zep::FExists(ks[0].formula);
      return {step("(exists " + std::to_string(ks[0].step) + ")", g), g};
    }
    case Formula_alt::FOr: {
      std::vector<Derived> negs;
      for (const Derived& k : ks)
        negs.push_back(negation(k));
      Formula g = zep::FAnd(formulas(negs));
      return negation({step("(and " + list(negs) + ")", g), g});
    }
    case Formula_alt::FForall: {
      Derived n = negation(ks[0]);
      Formula g = zep::FExists(n.formula);
      return negation({step("(exists " + std::to_string(n.step) + ")", g), g});
    }
    }
    return ks[0];
  }

  template <class R>
  static std::string relation(const R& r) {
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
};

int generate(const std::string& answerText, const std::string& formulaText,
             const std::vector<std::string>& trsFiles) {
  // Any letter case, as quorlin takes it.
  std::string lower = answerText;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower != "yes" && lower != "no") fatal("ANSWER must be yes or no");
  const bool answer = lower == "yes";

  std::vector<readers::Problem> systems;
  for (const std::string& path : trsFiles)
    for (readers::Problem& p : readers::parseProblemFile(path))
      systems.push_back(std::move(p));

  parsing::Result<driver::CertifiableFormula> formula = notation::parseCertifiableFormula(
      readers::neededExtension(driver::allRules(systems)), formulaText);
  if (!formula) fatal(parsing::renderParseError(formula.error()));
  // The certificate is not needed: an empty one translates to nothing.
  model::Certificate none({}, model::Nonempty, 0);
  driver::CheckerInputs in = driver::checkerInputs(systems, answer, formula.value(), none);

  std::string out;
  std::size_t last = Deriver(out).derive(in.formula);
  out += std::string(answer ? "(nonempty " : "(empty ") + std::to_string(last) + ")\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

} // namespace quorlin::bench

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "Usage: plain_certificate ANSWER FORMULA TRS_FILE...\n";
    return 2;
  }
  std::vector<std::string> files(argv + 3, argv + argc);
  int status = 1;
  quorlin::parsing::runWithLargeStack([&] {
    status = quorlin::run_guarded(std::cerr, "plain_certificate", [&] {
      return quorlin::bench::generate(argv[1], argv[2], files);
    });
  });
  return status;
}
