// The differential harness's cases over wide symbols (differential_wide.hpp): systems whose rules
// take four or five arguments, or whose signature declares a symbol of many arguments that no rule
// uses, under the properties and small formulas whose constructions grow with a symbol's arity.
// Their ground terms are infinitely many, so no brute force decides them: the replays are compared
// with each other only.
#include "fuzz/differential_wide.hpp"

#include <array>
#include <string>
#include <vector>

namespace quorlin::fuzz {
namespace {

constexpr std::array<const char*, 3> kConstants = {"a", "b", "c"};

struct WideSignature {
  unsigned unary = 1;  // f: 1 or 2 arguments
  unsigned wide = 4;   // h: 4 or 5 arguments, in the rules
  unsigned unused = 0; // m: 3 or more arguments, declared only (0: none)
};

// A term at most `depth` deep over a, b, c, f and h; a leaf is one of `vars` now and then, each
// used once when `linear` (taken out of the list).
std::string wideTerm(Choices& c, const WideSignature& sig, int depth,
                     std::vector<std::string>& vars, bool linear) {
  const unsigned k = c.pick(depth > 0 ? 7 : 4);
  if (k == 3 && !vars.empty()) {
    const std::size_t i = c.pick(static_cast<unsigned>(vars.size()));
    std::string v = vars[i];
    if (linear) vars.erase(vars.begin() + static_cast<std::ptrdiff_t>(i));
    return v;
  }
  if (k <= 3) return kConstants[k % 3];
  const bool wide = k == 6;
  std::string s = wide ? "h(" : "f(";
  const unsigned n = wide ? sig.wide : sig.unary;
  for (unsigned i = 0; i < n; ++i)
    s += (i ? "," : "") + wideTerm(c, sig, depth - 1, vars, linear);
  return s + ")";
}

// h(t1, ..., tN) with each ti a constant or a variable of `vars` (linear), or now and then one
// level deeper.
std::string wideRoot(Choices& c, const WideSignature& sig, std::vector<std::string>& vars) {
  std::string s = "h(";
  for (unsigned i = 0; i < sig.wide; ++i)
    s += (i ? "," : "") + wideTerm(c, sig, c.oneIn(4) ? 1 : 0, vars, true);
  return s + ")";
}

std::string wideSystem(Choices& c, const WideSignature& sig) {
  static const std::vector<std::string> names = {"x", "y", "z", "u", "v"};
  std::string text = "(VAR x y z u v)\n(SIG (a 0) (b 0) (c 0) (f " + std::to_string(sig.unary) +
                     ") (h " + std::to_string(sig.wide) + ")";
  if (sig.unused > 0) text += " (m " + std::to_string(sig.unused) + ")";
  text += ")\n(RULES\n";
  const unsigned rules = c.between(1, 3);
  for (unsigned r = 0; r < rules; ++r) {
    std::vector<std::string> left = names;
    std::string lhs;
    const unsigned k = c.pick(4);
    if (k <= 1)
      lhs = wideRoot(c, sig, left); // a rule of four or five arguments
    else if (k == 2)
      lhs = kConstants[c.pick(3)];
    else
      lhs = wideTerm(c, sig, 2, left, true);
    if (lhs == "x" || lhs == "y" || lhs == "z" || lhs == "u" || lhs == "v") lhs = "a";
    // The rules are linear and variable-separated: the right side takes the variables the left
    // side left over (each stands for any term).
    const std::string rhs = c.oneIn(3) ? wideRoot(c, sig, left) : wideTerm(c, sig, 2, left, true);
    text += "  " + lhs + " -> " + rhs + "\n";
  }
  return text + ")\n";
}

const char* const kRelations[] = {
    "->e+",  "->e*", "->e=",  "->e",  "->be+", "->be*", "->be=", "->be", "->+",  "->*",   "->=",
    "->!",   "->",   "-||->", "<->*", "<->",   "+e<-",  "*e<-",  "=e<-", "e<-",  "+be<-", "*be<-",
    "=be<-", "be<-", "+<-",   "*<-",  "=<-",   "!<-",   "<-||-", "<-",   "join", "meet",  "="};

// k variables, each pair related by `rel` and kept apart by a disequality or a negated relation.
std::string severalNegatives(Choices& c, unsigned k) {
  static const char* const positive[] = {"<->*", "->*", "*<-", "meet", "->"};
  static const char* const negative[] = {"=", "=", "join", "->*", "->!"};
  std::string vars, body;
  for (unsigned i = 1; i <= k; ++i) {
    vars += (i > 1 ? ", x" : "x") + std::to_string(i);
    for (unsigned j = i + 1; j <= k; ++j) {
      const std::string x = "x" + std::to_string(i), y = "x" + std::to_string(j);
      body += (body.empty() ? "" : " & ") + x + " " + positive[c.pick(5)] + " " + y;
      if (!c.oneIn(4)) body += " & ~(" + x + " " + negative[c.pick(5)] + " " + y + ")";
    }
  }
  const bool exists = !c.oneIn(4);
  if (!exists) return "forall " + vars + " (~(" + body + "))";
  return "exists " + vars + " (" + body + ")";
}

std::string wideFormula(Choices& c, bool twoSystems) {
  static const char* const properties[] = {"NFP",  "UNC",  "WN",      "SN",  "GNFP",
                                           "GUNC", "CR",   "WCR",     "UN",  "SCR",
                                           "GCR",  "GWCR", "diamond", "GUN", "Gdiamond"};
  switch (c.pick(twoSystems ? 9 : 8)) {
  case 0:
  case 1:
    return properties[c.pick(15)];
  case 2:
    return std::string("diamond(~(") + kRelations[c.pick(33)] + "))";
  case 3: {
    static const char* const sets[] = {"SN", "WN", "NFP", "CR", "UN"};
    const std::string set = sets[c.pick(5)];
    return c.oneIn(2) ? "forall x (" + set + "(x))" : "exists x (~" + set + "(x) & ~NF(x))";
  }
  case 4:
  case 5:
    return severalNegatives(c, c.between(2, 4));
  case 6:
    return "exists x, y (x <->* y & NF(x) & NF(y) & ~(x = y))";
  case 7:
    return "exists x, y (x <->* y & NF(y) & ~(x ->* y))";
  default:
    return c.oneIn(2) ? "Com([0],[1])" : "GCom([0],[1])";
  }
}

} // namespace

WideCase generateWideCase(Choices& c) {
  WideCase out;
  WideSignature sig;
  sig.unary = c.between(1, 2);
  sig.wide = c.between(4, 5);
  // An unused symbol of 3 to 24 arguments in one case of three: wider ones cost the plain
  // constructions too much for the harness's work budget to tell anything.
  if (c.oneIn(3)) sig.unused = c.between(3, 24);
  const bool two = c.oneIn(6);
  out.systems.push_back(wideSystem(c, sig));
  if (two) out.systems.push_back(wideSystem(c, sig));
  out.formula = wideFormula(c, two);
  out.shape = sig.unused > 0 ? "unused-wide-symbol" : "wide-rules";
  if (out.formula.find(" & ~(") != std::string::npos) out.shape += "-negatives";
  return out;
}

} // namespace quorlin::fuzz
