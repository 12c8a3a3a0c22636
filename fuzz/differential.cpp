// The differential harness (differential.hpp): a generator of formulas and rewrite systems aimed
// at the replay's fast paths, a brute-force evaluator over constants, and the comparison of the
// eight replays of a case.
//
// The brute force shares nothing with the automata: over a signature of constants the ground
// terms are the constants themselves, a rewrite step is a rule among them (a left side that is
// a variable matches every constant), no step happens below the root, and every relation of the
// notation is a finite relation computed here from that step relation.
#include "fuzz/differential.hpp"

#include "checker/certificate/dense_conjunction_hooks.hpp"

#include "base/work_budget.hpp"
#include "driver/derivation.hpp"
#include "driver/driver.hpp"
#include "fuzz/choices.hpp"
#include "fuzz/differential_wide.hpp"
#include "fuzz/harnesses.hpp"
#include "platform/parsing/input.hpp"
#include "platform/parsing/parser.hpp"
#include "src/problem/parse.hpp"
#include "src/util/open_terms.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <map>
#include <sstream>
#include <utility>

namespace quorlin::fuzz {
namespace {

// ---- Finite relations over the constants ----------------------------------------------------

class Rel {
public:
  explicit Rel(std::size_t n = 0) : n_(n), bits_(n * n, 0) {}
  std::size_t size() const noexcept { return n_; }
  bool at(std::size_t i, std::size_t j) const { return bits_[i * n_ + j] != 0; }
  void set(std::size_t i, std::size_t j) { bits_[i * n_ + j] = 1; }

  static Rel identity(std::size_t n) {
    Rel r(n);
    for (std::size_t i = 0; i < n; ++i)
      r.set(i, i);
    return r;
  }
  static Rel all(std::size_t n) {
    Rel r(n);
    std::fill(r.bits_.begin(), r.bits_.end(), 1);
    return r;
  }
  Rel operator|(const Rel& o) const {
    Rel r = *this;
    for (std::size_t k = 0; k < bits_.size(); ++k)
      r.bits_[k] |= o.bits_[k];
    return r;
  }
  Rel operator&(const Rel& o) const {
    Rel r = *this;
    for (std::size_t k = 0; k < bits_.size(); ++k)
      r.bits_[k] &= o.bits_[k];
    return r;
  }
  Rel complement() const {
    Rel r = *this;
    for (auto& b : r.bits_)
      b = !b;
    return r;
  }
  Rel inverse() const {
    Rel r(n_);
    for (std::size_t i = 0; i < n_; ++i)
      for (std::size_t j = 0; j < n_; ++j)
        if (at(i, j)) r.set(j, i);
    return r;
  }
  // This relation followed by `o`.
  Rel then(const Rel& o) const {
    Rel r(n_);
    for (std::size_t i = 0; i < n_; ++i)
      for (std::size_t k = 0; k < n_; ++k)
        if (at(i, k))
          for (std::size_t j = 0; j < n_; ++j)
            if (o.at(k, j)) r.set(i, j);
    return r;
  }
  // One or more steps.
  Rel plus() const {
    Rel r = *this;
    for (std::size_t k = 0; k < n_; ++k)
      for (std::size_t i = 0; i < n_; ++i)
        if (r.at(i, k))
          for (std::size_t j = 0; j < n_; ++j)
            if (r.at(k, j)) r.set(i, j);
    return r;
  }
  Rel star() const { return plus() | identity(n_); }
  bool subsetOf(const Rel& o) const {
    for (std::size_t k = 0; k < bits_.size(); ++k)
      if (bits_[k] && !o.bits_[k]) return false;
    return true;
  }

private:
  std::size_t n_;
  std::vector<std::uint8_t> bits_;
};

// ---- The generated case as a tree -----------------------------------------------------------

// The relation operators by their row in the notation's table, ASCII spellings.
constexpr std::array<const char*, 33> kOperators = {
    "->e+",  "->e*", "->e=",  "->e",  "->be+", "->be*", "->be=", "->be", "->+",  "->*",   "->=",
    "->!",   "->",   "-||->", "<->*", "<->",   "+e<-",  "*e<-",  "=e<-", "e<-",  "+be<-", "*be<-",
    "=be<-", "be<-", "+<-",   "*<-",  "=<-",   "!<-",   "<-||-", "<-",   "join", "meet",  "="};

// A relation expression (the argument of diamond, Inf and Fin).
struct RelExpr {
  enum Kind { Op, Neg, Inter, Union, Implies, Iff } kind = Op;
  int row = 13; // Op: 1..33
  std::vector<RelExpr> kids;
};

// A formula of the notation. Variable names are unique in the whole formula.
struct Node {
  enum Kind {
    Exists,
    Forall,
    Not,
    And,
    Or,
    Implies,
    Iff,
    RelAtom,     // left row right
    SetAtom,     // keyword(args, var)
    Closed,      // a closed property form (ground or without extension)
    TopProperty, // an open property form that is the whole formula
  } kind = And;
  std::vector<Node> kids;
  std::vector<std::string> vars; // quantifiers: the names bound, outermost first
  int row = 13;
  std::string left, right;       // RelAtom; SetAtom: left
  std::string keyword;           // SetAtom, Closed, TopProperty
  int selector = 0;              // 0 none, 1 "->", 2 "-||->"
  std::optional<RelExpr> rel;    // diamond, Inf, Fin
  std::vector<int> listI, listJ; // Com forms
  int system = 0;                // the system that system 0 stands for (a restriction)
};

// One rule among constants: the left side a constant, or a variable (-1); the right side a
// constant.
struct ConstRule {
  int lhs;
  int rhs;
};

struct GenSystem {
  std::string text;
  bool constantOnly = true;
  std::vector<ConstRule> rules; // constant-only systems
};

// ---- Rendering ------------------------------------------------------------------------------

std::string renderRel(const RelExpr& r) {
  switch (r.kind) {
  case RelExpr::Op:
    return kOperators[static_cast<std::size_t>(r.row - 1)];
  case RelExpr::Neg:
    return "~(" + renderRel(r.kids[0]) + ")";
  default:
    break;
  }
  static const std::map<RelExpr::Kind, const char*> signs = {{RelExpr::Inter, " & "},
                                                             {RelExpr::Union, " | "},
                                                             {RelExpr::Implies, " => "},
                                                             {RelExpr::Iff, " <=> "}};
  return "(" + renderRel(r.kids[0]) + ")" + signs.at(r.kind) + "(" + renderRel(r.kids[1]) + ")";
}

std::string listText(const std::vector<int>& l) {
  std::string s = "[";
  for (std::size_t i = 0; i < l.size(); ++i)
    s += (i ? "," : "") + std::to_string(l[i]);
  return s + "]";
}

std::string renderFormula(const Node& f) {
  const std::string restrict = f.system != 0 ? "[" + std::to_string(f.system) + "] " : "";
  auto joined = [&f](const char* sign) {
    std::string s;
    for (std::size_t i = 0; i < f.kids.size(); ++i)
      s += (i ? sign : "") + ("(" + renderFormula(f.kids[i]) + ")");
    return s;
  };
  switch (f.kind) {
  case Node::Exists:
  case Node::Forall: {
    std::string s = f.kind == Node::Exists ? "exists " : "forall ";
    for (std::size_t i = 0; i < f.vars.size(); ++i)
      s += (i ? ", " : "") + f.vars[i];
    return s + " (" + renderFormula(f.kids[0]) + ")";
  }
  case Node::Not:
    return "~(" + renderFormula(f.kids[0]) + ")";
  case Node::And:
    return joined(" & ");
  case Node::Or:
    return joined(" | ");
  case Node::Implies:
    return joined(" => ");
  case Node::Iff:
    return joined(" <=> ");
  case Node::RelAtom:
    return "(" + restrict + f.left + " " + kOperators[static_cast<std::size_t>(f.row - 1)] + " " +
           f.right + ")";
  case Node::SetAtom: {
    std::string arg;
    if (f.selector != 0) arg = f.selector == 1 ? "->, " : "-||->, ";
    if (f.rel) arg = renderRel(*f.rel) + ", ";
    return "(" + restrict + f.keyword + "(" + arg + f.left + "))";
  }
  case Node::Closed:
  case Node::TopProperty: {
    std::string arg;
    if (!f.listI.empty()) arg = "(" + listText(f.listI) + ", " + listText(f.listJ) + ")";
    if (f.selector != 0) arg = f.selector == 1 ? "(->)" : "(-||->)";
    if (f.rel) arg = "(" + renderRel(*f.rel) + ")";
    const std::string text = f.keyword + arg;
    return restrict.empty() ? text : "(" + restrict + text + ")";
  }
  }
  return "";
}

// ---- Brute force ----------------------------------------------------------------------------

// The ground terms are the constants 0..n-1; `systems` hold their rules.
class World {
public:
  World(std::size_t n, std::vector<std::vector<ConstRule>> systems)
      : n_(n), systems_(std::move(systems)) {}

  std::size_t size() const noexcept { return n_; }

  // One step of the listed systems.
  Rel step(const std::vector<int>& list) const {
    Rel r(n_);
    for (int s : list)
      for (const ConstRule& rule : systems_.at(static_cast<std::size_t>(s)))
        for (std::size_t u = 0; u < n_; ++u)
          if (rule.lhs < 0 || static_cast<std::size_t>(rule.lhs) == u)
            r.set(u, static_cast<std::size_t>(rule.rhs));
    return r;
  }
  Rel step(int system) const { return step(std::vector<int>{system}); }
  Rel steps(int system) const { return step(system).star(); }

  // Normal forms: no rule applies.
  std::vector<bool> normalForms(int system) const {
    Rel s = step(system);
    std::vector<bool> nf(n_, true);
    for (std::size_t u = 0; u < n_; ++u)
      for (std::size_t v = 0; v < n_; ++v)
        if (s.at(u, v)) nf[u] = false;
    return nf;
  }
  // Zero or more steps ending in a normal form.
  Rel toNormalForm(int system) const {
    Rel r = steps(system);
    std::vector<bool> nf = normalForms(system);
    Rel out(n_);
    for (std::size_t u = 0; u < n_; ++u)
      for (std::size_t v = 0; v < n_; ++v)
        if (r.at(u, v) && nf[v]) out.set(u, v);
    return out;
  }

  // The relation of an operator row over `system`. Between constants every step is at the root
  // and none below it; a parallel step may rewrite no position.
  Rel op(int row, int system) const {
    const Rel id = Rel::identity(n_);
    if (row == 28) {
      // Steps backwards ending in a normal form of the reversed rules: a constant that no rule
      // has as its right side. Not the inverse of "->!".
      Rel back = step(system).star().inverse();
      std::vector<bool> reached(n_, false);
      for (const ConstRule& rule : systems_.at(static_cast<std::size_t>(system)))
        reached[static_cast<std::size_t>(rule.rhs)] = true;
      Rel out(n_);
      for (std::size_t u = 0; u < n_; ++u)
        for (std::size_t v = 0; v < n_; ++v)
          if (back.at(u, v) && !reached[v]) out.set(u, v);
      return out;
    }
    if (row >= 17 && row <= 30) {
      static constexpr int forward[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 14, 13};
      return op(forward[row - 17], system).inverse();
    }
    const Rel s = step(system);
    switch (row) {
    case 1:
    case 9:
      return s.plus();
    case 2:
    case 10:
      return s.star();
    case 3:
    case 11:
    case 14:
      return s | id;
    case 4:
    case 13:
      return s;
    case 5:
    case 8:
      return Rel(n_);
    case 6:
    case 7:
      return id;
    case 12:
      return toNormalForm(system);
    case 15:
      return (s | s.inverse()).star();
    case 16:
      return s | s.inverse();
    case 31:
      return s.star().then(s.star().inverse());
    case 32:
      return s.star().inverse().then(s.star());
    default:
      return id;
    }
  }

  Rel rel(const RelExpr& r, int system) const {
    switch (r.kind) {
    case RelExpr::Op:
      return op(r.row, system);
    case RelExpr::Neg:
      return rel(r.kids[0], system).complement();
    case RelExpr::Inter:
      return rel(r.kids[0], system) & rel(r.kids[1], system);
    case RelExpr::Union:
      return rel(r.kids[0], system) | rel(r.kids[1], system);
    case RelExpr::Implies:
      return rel(r.kids[0], system).complement() | rel(r.kids[1], system);
    case RelExpr::Iff: {
      Rel a = rel(r.kids[0], system);
      Rel b = rel(r.kids[1], system);
      return (a.complement() | b) & (b.complement() | a);
    }
    }
    return Rel(n_);
  }

  // The one-step relation of a step selector (the many-step one is always ->*).
  Rel selected(int selector, int system) const {
    return selector == 2 ? step(system) | Rel::identity(n_) : step(system);
  }

  // A closed property form.
  bool closed(const Node& f) const {
    const int sys = f.system;
    const Rel id = Rel::identity(n_);
    const std::string& k = f.keyword;
    auto peakValley = [](const Rel& peak, const Rel& valley) { return peak.subsetOf(valley); };
    if (k == "CR" || k == "GCR")
      return peakValley(step(sys).inverse().then(steps(sys)),
                        steps(sys).then(steps(sys).inverse()));
    if (k == "WCR" || k == "GWCR") {
      Rel a = selected(f.selector, sys);
      return peakValley(a.inverse().then(a), steps(sys).then(steps(sys).inverse()));
    }
    if (k == "SCR" || k == "GSCR") {
      Rel a = selected(f.selector, sys);
      return peakValley(a.inverse().then(a), (a | id).then(steps(sys).inverse()));
    }
    if (k == "UN" || k == "GUN")
      return peakValley(toNormalForm(sys).inverse().then(toNormalForm(sys)), id);
    if (k == "UNC" || k == "GUNC" || k == "NFP" || k == "GNFP") {
      std::vector<bool> nf = normalForms(sys);
      Rel conv = op(15, sys);
      Rel many = steps(sys);
      const bool unc = k == "UNC" || k == "GUNC";
      for (std::size_t u = 0; u < n_; ++u)
        for (std::size_t v = 0; v < n_; ++v) {
          if (!conv.at(u, v)) continue;
          if (unc && nf[u] && nf[v] && u != v) return false;
          if (!unc && nf[v] && !many.at(u, v)) return false;
        }
      return true;
    }
    if (k == "SN") {
      Rel p = step(sys).plus();
      for (std::size_t u = 0; u < n_; ++u)
        if (p.at(u, u)) return false;
      return true;
    }
    if (k == "WN") {
      Rel r = toNormalForm(sys);
      for (std::size_t u = 0; u < n_; ++u) {
        bool some = false;
        for (std::size_t v = 0; v < n_; ++v)
          some = some || r.at(u, v);
        if (!some) return false;
      }
      return true;
    }
    if (k == "Com" || k == "GCom" || k == "LCom" || k == "GLCom") {
      Rel i = step(f.listI).star();
      Rel j = step(f.listJ).star();
      Rel peak = k == "Com" || k == "GCom" ? j.inverse().then(i)
                                           : step(f.listJ).inverse().then(step(f.listI));
      return peakValley(peak, i.then(j.inverse()));
    }
    // diamond, Gdiamond
    Rel r = f.rel ? rel(*f.rel, sys) : step(sys);
    return peakValley(r.inverse().then(r), r.then(r.inverse()));
  }

  // A term property, for every constant.
  std::vector<bool> termSet(const Node& f) const {
    const int sys = f.system;
    const std::string& k = f.keyword;
    const Rel& one = cachedOp(13, sys);
    const Rel& many = cachedOp(10, sys);
    const Rel& toNf = cachedOp(12, sys);
    std::vector<bool> out(n_, true);
    if (k == "NF") return normalForms(sys);
    if (k == "Inf") return std::vector<bool>(n_, false); // no term has infinitely many others
    if (k == "Fin") return out;
    if (k == "WN" || k == "NFP" || k == "SN") {
      const Rel& conv = cachedOp(15, sys);
      const Rel& plus = cachedOp(9, sys);
      std::vector<bool> nf = normalForms(sys);
      for (std::size_t u = 0; u < n_; ++u) {
        bool some = false;
        for (std::size_t v = 0; v < n_; ++v) {
          some = some || toNf.at(u, v);
          if (k == "NFP" && conv.at(u, v) && nf[v] && !many.at(u, v)) out[u] = false;
          if (k == "SN" && many.at(u, v) && plus.at(v, v)) out[u] = false;
        }
        if (k == "WN") out[u] = some;
      }
      return out;
    }
    // Two successors of a term are related by the valley.
    Rel s, valley;
    const Rel id = Rel::identity(n_);
    if (k == "CR" || k == "WCR") {
      s = k == "CR" ? many : one;
      valley = many.then(many.inverse());
    } else if (k == "SCR") {
      s = selected(f.selector, sys);
      valley = (s | id).then(many.inverse());
    } else if (k == "UN") {
      s = toNf;
      valley = id;
    } else { // diamond
      s = f.rel ? rel(*f.rel, sys) : one;
      valley = s.then(s.inverse());
    }
    for (std::size_t u = 0; u < n_; ++u)
      for (std::size_t v = 0; v < n_ && out[u]; ++v)
        for (std::size_t w = 0; w < n_; ++w)
          if (s.at(u, v) && s.at(u, w) && !valley.at(v, w)) {
            out[u] = false;
            break;
          }
    return out;
  }

  bool eval(const Node& f, std::map<std::string, std::size_t>& env) const {
    switch (f.kind) {
    case Node::Exists:
    case Node::Forall:
      return quantified(f, 0, env);
    case Node::Not:
      return !eval(f.kids[0], env);
    case Node::And:
      for (const Node& g : f.kids)
        if (!eval(g, env)) return false;
      return true;
    case Node::Or:
      for (const Node& g : f.kids)
        if (eval(g, env)) return true;
      return false;
    case Node::Implies: {
      // Right associative: a => (b => c).
      bool v = eval(f.kids.back(), env);
      for (std::size_t i = f.kids.size() - 1; i-- > 0;)
        v = !eval(f.kids[i], env) || v;
      return v;
    }
    case Node::Iff: {
      bool v = eval(f.kids.back(), env);
      for (std::size_t i = f.kids.size() - 1; i-- > 0;)
        v = eval(f.kids[i], env) == v;
      return v;
    }
    case Node::RelAtom:
      return cachedOp(f.row, f.system).at(env.at(f.left), env.at(f.right));
    case Node::SetAtom: {
      // Each atom's set once, for all constants.
      auto it = sets_.find(&f);
      if (it == sets_.end()) it = sets_.emplace(&f, termSet(f)).first;
      return it->second[env.at(f.left)];
    }
    case Node::Closed:
    case Node::TopProperty: {
      auto it = closed_.find(&f);
      if (it == closed_.end()) it = closed_.emplace(&f, closed(f)).first;
      return it->second;
    }
    }
    return false;
  }

private:
  bool quantified(const Node& f, std::size_t i, std::map<std::string, std::size_t>& env) const {
    if (i == f.vars.size()) return eval(f.kids[0], env);
    const bool exists = f.kind == Node::Exists;
    for (std::size_t u = 0; u < n_; ++u) {
      env[f.vars[i]] = u;
      if (quantified(f, i + 1, env) == exists) {
        env.erase(f.vars[i]);
        return exists;
      }
    }
    env.erase(f.vars[i]);
    return !exists;
  }

  const Rel& cachedOp(int row, int system) const {
    auto it = ops_.find({row, system});
    if (it == ops_.end()) it = ops_.emplace(std::make_pair(row, system), op(row, system)).first;
    return it->second;
  }

  std::size_t n_;
  std::vector<std::vector<ConstRule>> systems_;
  // What the quantifiers ask again and again, per atom.
  mutable std::map<std::pair<int, int>, Rel> ops_;
  mutable std::map<const Node*, std::vector<bool>> sets_;
  mutable std::map<const Node*, bool> closed_;
};

// The work of evaluating f by brute force, roughly: per atom, the universe size to the number of
// variables bound around it, and the atom's own relation or set.
double bruteForceWork(const Node& f, std::size_t n, std::size_t bound = 0) {
  double w = 1;
  if (f.kind == Node::Exists || f.kind == Node::Forall) bound += f.vars.size();
  if (f.kind == Node::RelAtom || f.kind == Node::SetAtom || f.kind == Node::Closed ||
      f.kind == Node::TopProperty) {
    // An atom's relation or set is computed once (about n^3 steps), then looked up.
    double outer = 1;
    for (std::size_t i = 0; i < bound; ++i)
      outer *= static_cast<double>(n);
    return outer + static_cast<double>(n * n * n);
  }
  for (const Node& g : f.kids)
    w += bruteForceWork(g, n, bound);
  return w;
}

// ---- Generator ------------------------------------------------------------------------------

// Constant names of the generated systems; none of them looks like a fresh constant ("c0").
std::string constantName(std::size_t i) {
  static constexpr const char* letters[] = {"a", "b", "d", "e", "h", "k"};
  if (i < 6) return letters[i];
  return "k" + std::to_string(i);
}

// A rewrite system over the constants 0..n-1 (all of which occur in it, so that they are all in
// the signature): `rules` rules, a variable left side now and then, and with `twins` the
// constants from n/2 on rewriting alike (many bisimilar states).
GenSystem constantSystem(Choices& c, std::size_t n, unsigned rules, bool twins, bool variables) {
  GenSystem s;
  for (unsigned r = 0; r < rules; ++r) {
    int lhs = variables && c.oneIn(6) ? -1 : static_cast<int>(c.pick(static_cast<unsigned>(n)));
    s.rules.push_back({lhs, static_cast<int>(c.pick(static_cast<unsigned>(n)))});
  }
  if (twins && n >= 4) {
    const int target = static_cast<int>(c.pick(static_cast<unsigned>(n / 2)));
    for (std::size_t i = n / 2; i < n; ++i)
      s.rules.push_back({static_cast<int>(i), target});
  }
  // Every constant occurs somewhere: the unused ones as right sides of one more rule each.
  std::vector<bool> used(n, false);
  for (const ConstRule& r : s.rules) {
    if (r.lhs >= 0) used[static_cast<std::size_t>(r.lhs)] = true;
    used[static_cast<std::size_t>(r.rhs)] = true;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (!used[i])
      s.rules.push_back({static_cast<int>(c.pick(static_cast<unsigned>(n))), static_cast<int>(i)});
  s.text = "(VAR x)\n(RULES\n";
  for (const ConstRule& r : s.rules)
    s.text += "  " +
              (r.lhs < 0 ? std::string("x") : constantName(static_cast<std::size_t>(r.lhs))) +
              " -> " + constantName(static_cast<std::size_t>(r.rhs)) + "\n";
  s.text += ")\n";
  return s;
}

// A left-linear system over a, b, f and g, ground on the right.
GenSystem termSystem(Choices& c) {
  GenSystem s;
  s.constantOnly = false;
  // Now and then a declared symbol of three or four arguments, which only the signature names
  // or which one rule takes apart: searches treat rules of three or more arguments their own way.
  const unsigned wide = c.oneIn(3) ? (c.oneIn(4) ? 4 : 3) : 0;
  s.text = "(VAR x y)\n";
  if (wide > 0) s.text += "(SIG (h " + std::to_string(wide) + ") (g 2) (f 1) (a 0) (b 0))\n";
  s.text += "(RULES\n";
  if (wide > 0 && c.oneIn(2)) {
    std::vector<std::string> vars = {"x", "y"};
    std::string lhs = "h(";
    for (unsigned i = 0; i < wide; ++i)
      lhs += (i ? "," : "") + makeTerm(c, 1, vars, true, true);
    std::vector<std::string> none;
    s.text +=
        "  " + lhs + ") -> " + makeTerm(c, static_cast<int>(c.pick(2)), none, true, true) + "\n";
  }
  const unsigned rules = c.between(1, 4);
  for (unsigned r = 0; r < rules; ++r) {
    std::vector<std::string> vars;
    if (c.oneIn(2)) vars = {"x", "y"};
    std::string lhs = makeTerm(c, static_cast<int>(c.between(1, 2)), vars, true, true);
    std::vector<std::string> none;
    std::string rhs = makeTerm(c, static_cast<int>(c.pick(3)), none, true, true);
    s.text += "  " + lhs + " -> " + rhs + "\n";
  }
  s.text += ")\n";
  return s;
}

class Generator {
public:
  Generator(Choices& c, int systems) : c_(c), systems_(systems) {}

  std::string fresh() { return "x" + std::to_string(next_++); }

  int system() { return systems_ > 1 && c_.oneIn(3) ? 1 : 0; }

  int row() {
    // The relations the fast paths care about most, and now and then any of the 33.
    static constexpr int common[] = {13, 10, 9, 11, 12, 15, 16, 31, 32, 33, 30, 26, 14, 4, 8};
    return c_.oneIn(4) ? static_cast<int>(c_.between(1, 33))
                       : common[c_.pick(sizeof common / sizeof common[0])];
  }

  RelExpr relExpr(int depth) {
    RelExpr r;
    const unsigned k = depth > 0 ? c_.pick(8) : 0;
    if (k <= 3) {
      r.row = row();
      return r;
    }
    r.kind = k == 4   ? RelExpr::Neg
             : k == 5 ? RelExpr::Inter
             : k == 6 ? RelExpr::Union
                      : (c_.oneIn(2) ? RelExpr::Implies : RelExpr::Iff);
    r.kids.push_back(relExpr(depth - 1));
    if (r.kind != RelExpr::Neg) r.kids.push_back(relExpr(depth - 1));
    return r;
  }

  Node relAtom(const std::string& x, const std::string& y, int row) {
    Node n;
    n.kind = Node::RelAtom;
    n.left = x;
    n.right = y;
    n.row = row;
    n.system = system();
    return n;
  }
  Node relAtom(const std::vector<std::string>& scope) {
    return relAtom(pickVar(scope), pickVar(scope), row());
  }

  // A term property of x; NF most of the time.
  Node setAtom(const std::string& x) {
    static constexpr const char* keywords[] = {"NF", "NF",  "NF", "CR",      "WCR", "WN", "NFP",
                                               "SN", "SCR", "UN", "diamond", "Inf", "Fin"};
    Node n;
    n.kind = Node::SetAtom;
    n.keyword = keywords[c_.pick(13)];
    n.left = x;
    n.system = system();
    if ((n.keyword == "SCR" || n.keyword == "UN") && c_.oneIn(2)) n.selector = 1 + c_.pick(2);
    if ((n.keyword == "diamond" || n.keyword == "Inf" || n.keyword == "Fin") && c_.oneIn(2))
      n.rel = relExpr(2);
    return n;
  }

  // A closed form that may stand inside a formula: the ground forms, SN and WN.
  Node closedForm() {
    static constexpr const char* keywords[] = {"GCR", "GWCR", "GSCR", "GUN",   "GUNC",    "GNFP",
                                               "SN",  "WN",   "GCom", "GLCom", "Gdiamond"};
    Node n;
    n.kind = Node::Closed;
    n.keyword = keywords[c_.pick(11)];
    finishProperty(n);
    return n;
  }

  // An open property form: the whole formula.
  Node topProperty() {
    static constexpr const char* keywords[] = {"CR",  "WCR", "SCR",  "UN",     "UNC",
                                               "NFP", "Com", "LCom", "diamond"};
    Node n;
    n.kind = Node::TopProperty;
    n.keyword = keywords[c_.pick(9)];
    finishProperty(n);
    n.system = 0; // the certifiable top level reads the keyword alone
    return n;
  }

  Node negated(Node f) {
    Node n;
    n.kind = Node::Not;
    n.kids.push_back(std::move(f));
    return n;
  }
  Node connective(Node::Kind kind, std::vector<Node> kids) {
    Node n;
    n.kind = kind;
    n.kids = std::move(kids);
    return n;
  }
  Node quantified(bool exists, std::vector<std::string> vars, Node body) {
    Node n;
    n.kind = exists ? Node::Exists : Node::Forall;
    n.vars = std::move(vars);
    n.kids.push_back(std::move(body));
    return n;
  }

  // A random formula over `scope`, quantifiers included.
  Node formula(std::vector<std::string>& scope, int depth) {
    const unsigned k = depth > 0 ? c_.pick(12) : c_.pick(4);
    if (scope.empty() || k == 11) {
      if (scope.empty() && !c_.oneIn(6)) return quantifiedFormula(scope, depth);
      return closedForm();
    }
    switch (k) {
    case 0:
    case 1:
      return relAtom(scope);
    case 2:
      return setAtom(pickVar(scope));
    case 3:
      return negated(c_.oneIn(2) ? relAtom(scope) : setAtom(pickVar(scope)));
    case 4:
      return negated(formula(scope, depth - 1));
    case 5:
    case 6: {
      std::vector<Node> kids;
      const unsigned m = c_.between(2, 4);
      for (unsigned i = 0; i < m; ++i)
        kids.push_back(formula(scope, depth - 1));
      return connective(Node::And, std::move(kids));
    }
    case 7: {
      std::vector<Node> kids;
      const unsigned m = c_.between(2, 3);
      for (unsigned i = 0; i < m; ++i)
        kids.push_back(formula(scope, depth - 1));
      return connective(Node::Or, std::move(kids));
    }
    case 8: {
      Node a = formula(scope, depth - 1);
      Node b = formula(scope, depth - 1);
      return connective(c_.oneIn(3) ? Node::Iff : Node::Implies, {std::move(a), std::move(b)});
    }
    default:
      return quantifiedFormula(scope, depth - 1);
    }
  }

  Node quantifiedFormula(std::vector<std::string>& scope, int depth) {
    std::vector<std::string> vars;
    const unsigned m = scope.empty() ? c_.between(1, 3) : c_.between(1, 2);
    for (unsigned i = 0; i < m; ++i)
      vars.push_back(fresh());
    scope.insert(scope.end(), vars.begin(), vars.end());
    Node body = formula(scope, depth);
    scope.resize(scope.size() - vars.size());
    return quantified(!c_.oneIn(3), std::move(vars), std::move(body));
  }

  // A quantifier prefix over `vars` (exists mostly), around `body`.
  Node prefix(const std::vector<std::string>& vars, Node body) {
    std::vector<std::pair<bool, std::vector<std::string>>> blocks;
    for (const std::string& v : vars) {
      const bool exists = !c_.oneIn(4);
      if (blocks.empty() || blocks.back().first != exists || c_.oneIn(3))
        blocks.push_back({exists, {}});
      blocks.back().second.push_back(v);
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
      body = quantified(it->first, it->second, std::move(body));
    return body;
  }

  // Sets on x, now and then negated ("terms minus X").
  void addSets(std::vector<Node>& conj, const std::string& x, unsigned most) {
    const unsigned m = c_.pick(most + 1);
    for (unsigned i = 0; i < m; ++i)
      conj.push_back(c_.oneIn(3) ? negated(setAtom(x)) : setAtom(x));
  }

  // A negation that links the variables: one relation, or a conjunction or disjunction of a few.
  Node link(const std::vector<std::string>& vars) {
    if (vars.size() == 2 || c_.oneIn(3)) {
      if (c_.oneIn(3)) {
        std::vector<Node> kids;
        kids.push_back(relAtom(vars[0], vars[1], row()));
        kids.push_back(c_.oneIn(2) ? relAtom(vars[1], vars[0], row()) : setAtom(vars[1]));
        return negated(connective(c_.oneIn(2) ? Node::And : Node::Or, std::move(kids)));
      }
      return negated(
          relAtom(vars[0], vars[c_.pick(static_cast<unsigned>(vars.size() - 1)) + 1], row()));
    }
    std::vector<Node> kids;
    for (std::size_t i = 0; i + 1 < vars.size(); ++i)
      kids.push_back(relAtom(vars[i], vars[i + 1], row()));
    return negated(connective(c_.oneIn(2) ? Node::And : Node::Or, std::move(kids)));
  }

  Node shaped(std::string& shape) {
    std::vector<std::string> scope;
    switch (c_.pick(11)) {
    case 0:
    case 1: {
      shape = "random";
      return formula(scope, static_cast<int>(c_.between(1, 3)));
    }
    case 2:
    case 3: {
      // Positive conjuncts that leave the variables apart, and a negation that links them.
      shape = "linked-conjunction";
      std::vector<std::string> vars = {fresh(), fresh()};
      if (c_.oneIn(3)) vars.push_back(fresh());
      std::vector<Node> conj;
      for (const std::string& v : vars) {
        addSets(conj, v, 2);
        if (c_.oneIn(4)) conj.push_back(relAtom(v, v, row()));
      }
      // Now and then no link at all: the variables then stay in independent parts, each with two
      // sets at least, so that eliminating a variable's lone set does not empty its part first.
      if (c_.oneIn(5)) {
        shape = "apart-conjunction";
        for (const std::string& v : vars) {
          conj.push_back(setAtom(v));
          conj.push_back(c_.oneIn(2) ? negated(setAtom(v)) : setAtom(v));
        }
      } else {
        conj.push_back(link(vars));
      }
      if (c_.oneIn(3)) conj.push_back(link(vars));
      for (std::size_t i = conj.size(); i > 1; --i)
        std::swap(conj[i - 1], conj[c_.pick(static_cast<unsigned>(i))]);
      return prefix(vars, connective(Node::And, std::move(conj)));
    }
    case 4: {
      shape = "negations-only";
      std::vector<std::string> vars = {fresh(), fresh()};
      if (c_.oneIn(2)) vars.push_back(fresh());
      std::vector<Node> conj;
      const unsigned m = c_.between(1, 4);
      for (unsigned i = 0; i < m; ++i)
        conj.push_back(c_.oneIn(4) ? negated(setAtom(pickVar(vars))) : link(vars));
      return prefix(vars,
                    conj.size() == 1 ? std::move(conj[0]) : connective(Node::And, std::move(conj)));
    }
    case 5: {
      // exists over a conjunction with sets on the quantified variable.
      shape = "exists-with-sets";
      std::string x = fresh();
      std::string y = fresh();
      std::vector<Node> conj;
      conj.push_back(relAtom(x, y, row()));
      addSets(conj, y, 3);
      if (c_.oneIn(2)) conj.push_back(negated(relAtom(y, x, row())));
      if (c_.oneIn(3)) conj.push_back(setAtom(x));
      // Now and then a second relation out of y: exists y then composes the two.
      std::vector<std::string> outer = {x};
      if (c_.oneIn(3)) {
        outer.push_back(fresh());
        conj.push_back(relAtom(y, outer.back(), row()));
      }
      Node inner = quantified(true, {y}, connective(Node::And, std::move(conj)));
      if (c_.oneIn(3)) inner = negated(std::move(inner));
      return prefix(outer, std::move(inner));
    }
    case 6: {
      // A composition minus a smaller relation.
      shape = "composition-difference";
      static constexpr int big[] = {10, 31, 15, 32, 9, 12, 26, 14};
      static constexpr int small[] = {13, 10, 11, 33, 31, 30, 16, 9};
      std::string x = fresh();
      std::string y = fresh();
      std::vector<Node> conj;
      conj.push_back(relAtom(x, y, big[c_.pick(8)]));
      conj.push_back(negated(relAtom(x, y, small[c_.pick(8)])));
      addSets(conj, x, 1);
      addSets(conj, y, 1);
      return prefix({x, y}, connective(Node::And, std::move(conj)));
    }
    case 7: {
      shape = "property";
      if (c_.oneIn(2)) return topProperty();
      std::vector<Node> kids;
      const unsigned m = c_.between(1, 3);
      for (unsigned i = 0; i < m; ++i)
        kids.push_back(c_.oneIn(3) ? negated(closedForm()) : closedForm());
      if (kids.size() == 1) return std::move(kids[0]);
      return connective(c_.oneIn(2) ? Node::And : Node::Or, std::move(kids));
    }
    case 8: {
      shape = "term-properties";
      std::string x = fresh();
      std::vector<Node> conj;
      addSets(conj, x, 3);
      conj.push_back(c_.oneIn(2) ? negated(setAtom(x)) : setAtom(x));
      return quantified(!c_.oneIn(2), {x}, connective(Node::And, std::move(conj)));
    }
    case 9: {
      // Many conjuncts: across the planner's limits on conjuncts and witness operands.
      shape = "many-conjuncts";
      std::vector<std::string> vars = {fresh(), fresh()};
      if (c_.oneIn(2)) vars.push_back(fresh());
      std::vector<Node> conj;
      const unsigned m = c_.between(56, 72);
      for (unsigned i = 0; i < m; ++i) {
        const unsigned k = c_.pick(4);
        if (k == 0)
          conj.push_back(setAtom(pickVar(vars)));
        else if (k == 1)
          conj.push_back(negated(setAtom(pickVar(vars))));
        else if (k == 2)
          conj.push_back(relAtom(pickVar(vars), pickVar(vars), row()));
        else
          conj.push_back(negated(relAtom(pickVar(vars), pickVar(vars), row())));
      }
      return prefix(vars, connective(Node::And, std::move(conj)));
    }
    default: {
      shape = "nested";
      std::vector<std::string> vars = {fresh()};
      scope = vars;
      Node body = formula(scope, 2);
      return quantified(!c_.oneIn(2), vars, std::move(body));
    }
    }
  }

  // Three or four variables, pairwise related and kept apart by several negatives (disequalities
  // or negated relations): the negatives prune a join over all the variables.
  Node severalNegatives() {
    static constexpr int positive[] = {15, 10, 26, 32, 31, 13};
    static constexpr int negative[] = {33, 33, 31, 10, 12};
    std::vector<std::string> vars;
    const unsigned k = c_.between(3, 4);
    for (unsigned i = 0; i < k; ++i)
      vars.push_back(fresh());
    std::vector<Node> conj;
    for (std::size_t i = 0; i < vars.size(); ++i)
      for (std::size_t j = i + 1; j < vars.size(); ++j) {
        conj.push_back(relAtom(vars[i], vars[j], positive[c_.pick(6)]));
        if (!c_.oneIn(4)) conj.push_back(negated(relAtom(vars[i], vars[j], negative[c_.pick(5)])));
      }
    Node body = connective(Node::And, std::move(conj));
    if (c_.oneIn(4)) return quantified(false, std::move(vars), negated(std::move(body)));
    return quantified(true, std::move(vars), std::move(body));
  }

private:
  std::string pickVar(const std::vector<std::string>& scope) {
    return scope[c_.pick(static_cast<unsigned>(scope.size()))];
  }

  void finishProperty(Node& n) {
    const std::string& k = n.keyword;
    if (k == "GCom" || k == "GLCom" || k == "Com" || k == "LCom") {
      n.listI = {static_cast<int>(c_.pick(static_cast<unsigned>(systems_)))};
      n.listJ = {static_cast<int>(c_.pick(static_cast<unsigned>(systems_)))};
      if (systems_ > 1 && c_.oneIn(4)) n.listI.push_back(1 - n.listI[0]);
      return;
    }
    if ((k == "GWCR" || k == "GSCR" || k == "GUN" || k == "WCR" || k == "SCR" || k == "UN") &&
        c_.oneIn(2))
      n.selector = 1 + c_.pick(2);
    if ((k == "Gdiamond" || k == "diamond") && c_.oneIn(2)) n.rel = relExpr(1);
    n.system = system();
  }

  Choices& c_;
  int systems_;
  int next_ = 0;
};

// ---- Replays --------------------------------------------------------------------------------

enum class Verdict { Certified, WrongResult, Invalid, OverBudget, Error };

const char* verdictName(Verdict v) {
  switch (v) {
  case Verdict::Certified:
    return "Certified";
  case Verdict::WrongResult:
    return "Wrong result";
  case Verdict::Invalid:
    return "Invalid Certificate";
  case Verdict::OverBudget:
    return "over budget";
  case Verdict::Error:
    break;
  }
  return "error";
}

Verdict replay(const std::string& answer, const std::string& formula,
               const std::string& certificate, const std::vector<std::string>& texts,
               bool reference, std::string& message) {
  std::vector<driver::TextFile> systems;
  for (std::size_t i = 0; i < texts.size(); ++i)
    systems.push_back({"trs" + std::to_string(i + 1), texts[i]});
  std::ostringstream out;
  std::ostringstream err;
  zep::Check_options options;
  options.reference_constructions = reference;
  try {
    WorkBudgetScope budget(runWorkBudget);
    driver::runTexts("quorlin", answer, formula, {"certificate", certificate}, systems, out, err,
                     options);
  } catch (const WorkBudgetExceeded&) {
    return Verdict::OverBudget;
  }
  if (out.str() == "Certified\n") return Verdict::Certified;
  if (out.str() == "Wrong result\n") return Verdict::WrongResult;
  if (out.str() == "Invalid Certificate\n") return Verdict::Invalid;
  message = out.str() + err.str();
  while (!message.empty() && message.back() == '\n')
    message.pop_back();
  return Verdict::Error;
}

// The systems as the driver reads them; empty when a text does not read.
std::vector<readers::Problem> readSystems(const std::vector<std::string>& texts) {
  std::vector<readers::Problem> systems;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    parsing::Input input = parsing::decodeInput("trs" + std::to_string(i + 1), texts[i]);
    for (readers::Problem& p :
         readers::parseProblemText(input.sourceName, *parsing::decodeUtf8(*input.text)))
      systems.push_back(std::move(p));
  }
  return systems;
}

} // namespace

std::vector<std::uint8_t> seedBytes(std::uint64_t seed) {
  std::vector<std::uint8_t> bytes(600);
  std::uint64_t state = seed * 0x2545f4914f6cdd1dULL + 1;
  for (std::uint8_t& b : bytes) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    b = static_cast<std::uint8_t>((z ^ (z >> 31)) >> 24);
  }
  return bytes;
}

DifferentialCase generateDifferentialCase(const std::uint8_t* data, std::size_t size) {
  Choices c(data, size);
  DifferentialCase out;
  // Systems: constants only most of the time (brute force knows the truth), a few large ones
  // with many alike constants, and now and then terms with function symbols.
  const bool terms = c.oneIn(6);
  const int count = c.oneIn(4) ? 2 : 1;
  std::size_t n = 0;
  std::vector<GenSystem> systems;
  if (terms) {
    for (int i = 0; i < count; ++i)
      systems.push_back(termSystem(c));
  } else {
    const unsigned scale = c.pick(8);
    n = scale == 0 ? c.between(12, 70) : c.between(1, 5);
    const bool twins = scale == 0 || c.oneIn(4);
    for (int i = 0; i < count; ++i) {
      const unsigned rules = scale == 0
                                 ? c.between(static_cast<unsigned>(n / 2), static_cast<unsigned>(n))
                                 : c.between(1, 6);
      systems.push_back(constantSystem(c, n, rules, twins, true));
    }
  }
  Generator g(c, count);
  Node f = g.shaped(out.shape);
  out.formula = renderFormula(f);
  for (const GenSystem& s : systems)
    out.systems.push_back(s.text);
  out.variation = c.word();
  // The shapes added later are drawn after all the others, so that a seed that does not take
  // them stands for the case it always did.
  const unsigned later = c.pick(8);
  if (later <= 1) {
    WideCase w = generateWideCase(c);
    out.shape = w.shape;
    out.formula = w.formula;
    out.systems = w.systems;
    return out;
  }
  if (terms) return out;
  if (later == 2) {
    f = g.severalNegatives();
    out.formula = renderFormula(f);
    out.shape = "several-negatives";
  }

  // The universe: the constants, and the fresh constants that an open property form adds. A
  // variable left side rewrites the fresh constants too.
  std::size_t universe = n;
  if (f.kind == Node::TopProperty) {
    static const std::map<std::string, readers::Property> properties = {
        {"CR", readers::Property::CR},     {"WCR", readers::Property::WCR},
        {"SCR", readers::Property::SCR},   {"UN", readers::Property::UNR},
        {"UNC", readers::Property::UNC},   {"NFP", readers::Property::NFP},
        {"Com", readers::Property::COM},   {"LCom", readers::Property::COM},
        {"diamond", readers::Property::CR}};
    try {
      std::vector<readers::Problem> read = readSystems(out.systems);
      universe += static_cast<std::size_t>(
          readers::neededExtension(driver::allRules(read), properties.at(f.keyword)));
    } catch (const std::exception&) {
      return out; // reported when the case is replayed
    }
  }
  if (bruteForceWork(f, universe) > 3e7) return out;
  std::vector<std::vector<ConstRule>> rules;
  for (const GenSystem& s : systems)
    rules.push_back(s.rules);
  World world(universe, std::move(rules));
  std::map<std::string, std::size_t> env;
  out.truth = world.eval(f, env);
  return out;
}

DifferentialReport checkDifferentialCase(const DifferentialCase& c) {
  DifferentialReport report;
  driver::DerivedSteps derived[2];
  try {
    std::vector<readers::Problem> systems = readSystems(c.systems);
    // The formula reader runs on a large stack, as in a run.
    parsing::runWithLargeStack([&] {
      zep::Formula formula = driver::checkerFormula(systems, c.formula);
      derived[0] = driver::plainDerivation(formula);
      derived[1] = driver::variedDerivation(formula, c.variation);
    });
  } catch (const std::exception& e) {
    report.findings.push_back(std::string("the case does not read: ") + e.what());
    return report;
  }
  report.plainCertificate = derived[0].certificate(true);
  report.variedCertificate = derived[1].certificate(true);

  // verdicts[reference][derivation][claim yes]
  Verdict v[2][2][2];
  static constexpr const char* modes[] = {"dense", "reference"};
  static constexpr const char* derivations[] = {"plain", "varied"};
  static constexpr const char* claims[] = {"no", "yes"};
  auto name = [](int m, int d, int a) {
    return std::string(modes[m]) + "/" + derivations[d] + "/" + claims[a];
  };
  for (int m = 0; m < 2; ++m)
    for (int d = 0; d < 2; ++d)
      for (int a = 0; a < 2; ++a) {
        std::string message;
        const std::uint64_t failedBefore = zep::failed_witness_confirmations();
        v[m][d][a] = replay(claims[a], c.formula, derived[d].certificate(a == 1), c.systems, m == 1,
                            message);
        // The optimised build falls back to the built conjunction when a fast "nonempty" fails
        // its witness, so the verdict stays right; the failure itself is the fault to report.
        if (zep::failed_witness_confirmations() != failedBefore)
          report.findings.push_back(name(m, d, a) +
                                    ": a fast \"nonempty\" answer failed its witness confirmation");
        if (v[m][d][a] == Verdict::OverBudget) {
          ++report.overBudget;
          continue;
        }
        ++report.runs;
        if (v[m][d][a] == Verdict::Error)
          report.findings.push_back(name(m, d, a) + ": the run failed: " + message);
        else if (v[m][d][a] == Verdict::Invalid)
          report.findings.push_back(name(m, d, a) + ": a derived certificate is Invalid");
      }
  auto decided = [](Verdict x) { return x == Verdict::Certified || x == Verdict::WrongResult; };
  for (int m = 0; m < 2; ++m)
    for (int d = 0; d < 2; ++d)
      for (int a = 0; a < 2; ++a) {
        const Verdict x = v[m][d][a];
        if (!decided(x)) continue;
        if (m == 0 && decided(v[1][d][a]) && x != v[1][d][a])
          report.findings.push_back(name(0, d, a) + " is " + verdictName(x) + " but " +
                                    name(1, d, a) + " is " + verdictName(v[1][d][a]));
        if (d == 0 && decided(v[m][1][a]) && x != v[m][1][a])
          report.findings.push_back(name(m, 0, a) + " is " + verdictName(x) + " but " +
                                    name(m, 1, a) + " is " + verdictName(v[m][1][a]));
        if (a == 1 && decided(v[m][d][0]) &&
            (x == Verdict::Certified) == (v[m][d][0] == Verdict::Certified))
          report.findings.push_back(name(m, d, 1) + " is " + verdictName(x) + " and " +
                                    name(m, d, 0) + " is " + verdictName(v[m][d][0]));
        if (c.truth) {
          const bool claimTrue = (a == 1) == *c.truth;
          if (claimTrue && x == Verdict::WrongResult)
            report.findings.push_back(name(m, d, a) + " is Wrong result, but the formula is " +
                                      (*c.truth ? "true" : "false"));
          if (!claimTrue && x == Verdict::Certified)
            report.findings.push_back(name(m, d, a) + " is Certified, but the formula is " +
                                      (*c.truth ? "true" : "false"));
        }
      }
  return report;
}

std::string renderCase(const DifferentialCase& c) {
  std::string s;
  if (!c.shape.empty()) s += "shape: " + c.shape + "\n";
  s += "formula: " + c.formula + "\n";
  s += "variation: " + std::to_string(c.variation) + "\n";
  s += std::string("truth: ") + (!c.truth ? "unknown" : *c.truth ? "yes" : "no") + "\n";
  for (const std::string& t : c.systems) {
    s += "%% system\n" + t;
    if (!t.empty() && t.back() != '\n') s += "\n";
  }
  return s;
}

std::optional<DifferentialCase> parseCase(std::string_view text) {
  DifferentialCase c;
  bool formula = false;
  enum { Header, System, Other } section = Header;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.substr(0, 2) == "%%") {
      section = line == "%% system" ? System : Other;
      if (section == System) c.systems.emplace_back();
      continue;
    }
    if (section == System) {
      c.systems.back() += std::string(line) + "\n";
      continue;
    }
    if (section == Other || line.empty() || line[0] == '#') continue;
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, colon);
    const std::string value(line.substr(colon + 2));
    if (key == "formula") {
      c.formula = value;
      formula = true;
    } else if (key == "variation") {
      c.variation = std::stoull(value);
    } else if (key == "truth") {
      if (value == "yes") c.truth = true;
      if (value == "no") c.truth = false;
    } else if (key == "shape") {
      c.shape = value;
    }
  }
  if (!formula || c.systems.empty()) return std::nullopt;
  return c;
}

int fuzz_differential(const std::uint8_t* data, std::size_t size) {
  if (size > maxRunInputBytes) return 0;
  DifferentialCase c = generateDifferentialCase(data, size);
  if (!checkDifferentialCase(c).findings.empty()) __builtin_trap();
  return 0;
}

} // namespace quorlin::fuzz
