// Test support: relations on small ground terms computed by brute force, to compare automata
// against by membership.
//
// A `Universe` holds every ground term over a small signature up to a depth (by default a
// constant a, a unary f and a binary g), each with the indexes of its arguments, which are
// themselves in the universe. Relations are boolean matrices over the universe; closures and
// compositions are taken inside it, so callers choose rule sets for which no rewrite chain
// between two terms of the universe leaves it (for example rules that never increase the depth
// of a term, or never decrease it).
//
// Rewriting matches a rule's left side against a term and its right side against the other term
// under one substitution (a variable of the right side that the left side lacks takes any term).
#pragma once

#include "checker/relations/relations.hpp"
#include "checker/values/small.hpp"
#include "tests/checker/automata/membership.hpp"
#include "tests/checker/automata/term_run.hpp"
#include "tests/checker/values/symbol_text.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quorlin::zep::test {

using Brute_signature = std::vector<std::pair<const char*, int>>;

// The small signature: a constant, a unary and a binary symbol.
inline Brute_signature small_sig() { return {{"a", 0}, {"f", 1}, {"g", 2}}; }
// The small signature plus extra entries.
inline Brute_signature small_sig_plus(const Brute_signature& extra) {
  Brute_signature s = small_sig();
  s.insert(s.end(), extra.begin(), extra.end());
  return s;
}

// The checker's signature of a brute-force one.
inline Signature signature_of(const Brute_signature& sig) {
  std::vector<Signature_entry> out;
  for (const auto& [f, n] : sig)
    out.emplace_back(sym(f), Nat(n));
  return Signature::from_list(std::move(out));
}

// Text of a term, as a key and for messages: f(a,g(a,a)).
inline std::string show(const Tm<Symbol>& t) {
  std::string s = to_utf8(t.f);
  if (!t.kids.empty()) {
    s += '(';
    for (std::size_t i = 0; i < t.kids.size(); ++i) {
      if (i) s += ',';
      s += show(t.kids[i]);
    }
    s += ')';
  }
  return s;
}

// ---- Checker terms and rules --------------------------------------------------------------------

inline Term<> tvar(const char* x) { return Var(sym(x)); }
inline Term<> tfun(const char* f, std::vector<Term<>> args = {}) {
  return Fun(sym(f), std::move(args));
}
inline Trs_rule trs_rule(Term<> l, Term<> r) { return {std::move(l), std::move(r)}; }
inline FSet<Trs_rule> trs(std::vector<Trs_rule> rs) {
  return FSet<Trs_rule>::from_list(std::move(rs));
}
// The rules with their sides exchanged.
inline FSet<Trs_rule> backwards(const FSet<Trs_rule>& rs) {
  std::vector<Trs_rule> out;
  for (const auto& [l, r] : rs.elements())
    out.emplace_back(r, l);
  return FSet<Trs_rule>::from_list(std::move(out));
}
// A checker term of a test term.
inline Term<> to_term(const Tm<Symbol>& t) {
  std::vector<Term<>> args;
  for (const auto& k : t.kids)
    args.push_back(to_term(k));
  return Fun(t.f, std::move(args));
}

// Matches the pattern p against t, extending the substitution; false on a clash.
inline bool match_term(const Term<>& p, const Tm<Symbol>& t,
                       std::map<std::string, std::string>& sub) {
  if (p.is_var()) {
    const std::string x = to_utf8(p.var());
    const std::string v = show(t);
    auto [it, fresh] = sub.emplace(x, v);
    return fresh || it->second == v;
  }
  if (!(p.sym() == t.f) || p.args().size() != t.kids.size()) return false;
  for (std::size_t i = 0; i < t.kids.size(); ++i)
    if (!match_term(p.args()[i], t.kids[i], sub)) return false;
  return true;
}

// One rewrite step at the root from s to t with some rule.
inline bool root_rewrites(const FSet<Trs_rule>& rules, const Tm<Symbol>& s, const Tm<Symbol>& t) {
  for (const auto& [l, r] : rules.elements()) {
    std::map<std::string, std::string> sub;
    if (match_term(l, s, sub) && match_term(r, t, sub)) return true;
  }
  return false;
}

// ---- Universe and relations ---------------------------------------------------------------------

struct Universe {
  std::vector<Tm<Symbol>> terms;
  std::map<std::string, std::size_t> index;
  std::vector<std::vector<std::size_t>> kids; // argument indexes of every term
  std::vector<std::size_t> by_depth;          // term indexes, arguments before their terms

  Universe(const Brute_signature& sig, int max_depth) : terms(terms_up_to(sig, max_depth)) {
    for (std::size_t i = 0; i < terms.size(); ++i)
      index.emplace(show(terms[i]), i);
    for (const auto& t : terms) {
      std::vector<std::size_t> ks;
      for (const auto& k : t.kids)
        ks.push_back(index.at(show(k)));
      kids.push_back(std::move(ks));
    }
    std::vector<std::size_t> depth(terms.size(), 0);
    for (std::size_t i = 0; i < terms.size(); ++i)
      depth[i] = term_depth(terms[i]);
    for (std::size_t d = 1, placed = 0; placed < terms.size(); ++d)
      for (std::size_t i = 0; i < terms.size(); ++i)
        if (depth[i] == d) {
          by_depth.push_back(i);
          ++placed;
        }
  }
  static std::size_t term_depth(const Tm<Symbol>& t) {
    std::size_t d = 0;
    for (const auto& k : t.kids)
      d = std::max(d, term_depth(k));
    return d + 1;
  }
  std::size_t size() const { return terms.size(); }
  std::size_t find(const Tm<Symbol>& t) const { return index.at(show(t)); }
};

// A binary relation on the universe.
struct Rel {
  std::size_t n = 0;
  std::vector<char> m;

  explicit Rel(std::size_t size = 0) : n(size), m(size * size, 0) {}
  bool operator()(std::size_t i, std::size_t j) const { return m[i * n + j] != 0; }
  void set(std::size_t i, std::size_t j, bool v = true) { m[i * n + j] = v ? 1 : 0; }
  bool operator==(const Rel& o) const { return m == o.m; }
  std::size_t count() const {
    std::size_t c = 0;
    for (char x : m)
      c += x ? 1 : 0;
    return c;
  }
};

template <class Pred>
Rel rel_of(const Universe& u, const Pred& pred) {
  Rel r(u.size());
  for (std::size_t i = 0; i < u.size(); ++i)
    for (std::size_t j = 0; j < u.size(); ++j)
      r.set(i, j, pred(u.terms[i], u.terms[j]));
  return r;
}

inline Rel identity_rel(const Universe& u) {
  Rel r(u.size());
  for (std::size_t i = 0; i < u.size(); ++i)
    r.set(i, i);
  return r;
}
inline Rel root_rel(const Universe& u, const FSet<Trs_rule>& rules) {
  return rel_of(
      u, [&](const Tm<Symbol>& s, const Tm<Symbol>& t) { return root_rewrites(rules, s, t); });
}
inline Rel union_rel(const Rel& a, const Rel& b) {
  Rel r(a.n);
  for (std::size_t k = 0; k < a.m.size(); ++k)
    r.m[k] = a.m[k] || b.m[k];
  return r;
}
inline Rel inter_rel(const Rel& a, const Rel& b) {
  Rel r(a.n);
  for (std::size_t k = 0; k < a.m.size(); ++k)
    r.m[k] = a.m[k] && b.m[k];
  return r;
}
inline Rel inverse_rel(const Rel& a) {
  Rel r(a.n);
  for (std::size_t i = 0; i < a.n; ++i)
    for (std::size_t j = 0; j < a.n; ++j)
      r.set(j, i, a(i, j));
  return r;
}
inline Rel compose_rel(const Rel& a, const Rel& b) {
  Rel r(a.n);
  for (std::size_t i = 0; i < a.n; ++i)
    for (std::size_t k = 0; k < a.n; ++k)
      if (a(i, k))
        for (std::size_t j = 0; j < a.n; ++j)
          if (b(k, j)) r.set(i, j);
  return r;
}
// Transitive closure inside the universe.
inline Rel trancl_rel(const Rel& a) {
  Rel r = a;
  for (std::size_t k = 0; k < a.n; ++k)
    for (std::size_t i = 0; i < a.n; ++i)
      if (r(i, k))
        for (std::size_t j = 0; j < a.n; ++j)
          if (r(k, j)) r.set(i, j);
  return r;
}
inline Rel rtrancl_rel(const Universe& u, const Rel& a) {
  return union_rel(identity_rel(u), trancl_rel(a));
}

// The steps of a root relation at a position and with an extension: single steps (exactly one
// position rewritten, everything else equal), parallel steps (zero or more parallel positions)
// and strictly parallel steps (one or more), at the root, strictly below it, or anywhere.
inline Rel step_rel(const Universe& u, const Rel& root, Pos_step pos, Ext_step ext) {
  const std::size_t n = u.size();
  // Per pair of terms with one root symbol, argument pairs by index.
  auto same_head = [&](std::size_t i, std::size_t j) {
    return u.terms[i].f == u.terms[j].f && u.kids[i].size() == u.kids[j].size();
  };
  // The "anywhere" relations, computed on argument pairs first (terms come by depth).
  Rel single(n), par(n), strict(n);
  for (std::size_t i : u.by_depth)
    for (std::size_t j = 0; j < n; ++j) {
      bool below_single = false, below_all_par = false, below_some_strict = false;
      if (same_head(i, j)) {
        const auto& ki = u.kids[i];
        const auto& kj = u.kids[j];
        below_all_par = true;
        for (std::size_t p = 0; p < ki.size(); ++p) {
          bool others_equal = true;
          for (std::size_t q = 0; q < ki.size(); ++q)
            if (q != p && ki[q] != kj[q]) others_equal = false;
          if (others_equal && single(ki[p], kj[p])) below_single = true;
          if (!par(ki[p], kj[p])) below_all_par = false;
          if (strict(ki[p], kj[p])) below_some_strict = true;
        }
      }
      const bool at_root = root(i, j);
      single.set(i, j, at_root || below_single);
      par.set(i, j, at_root || below_all_par);
      strict.set(i, j, at_root || (below_all_par && below_some_strict));
    }
  // The relations at the root, or strictly below it, from the anywhere ones on the arguments.
  Rel out(n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      bool below = false;
      if (same_head(i, j)) {
        const auto& ki = u.kids[i];
        const auto& kj = u.kids[j];
        bool all_par = true, some_strict = false, one_single = false;
        for (std::size_t p = 0; p < ki.size(); ++p) {
          bool others_equal = true;
          for (std::size_t q = 0; q < ki.size(); ++q)
            if (q != p && ki[q] != kj[q]) others_equal = false;
          if (others_equal && single(ki[p], kj[p])) one_single = true;
          if (!par(ki[p], kj[p])) all_par = false;
          if (strict(ki[p], kj[p])) some_strict = true;
        }
        below = ext == ESingle ? one_single : ext == EParallel ? all_par : (all_par && some_strict);
      }
      bool v = false;
      switch (pos) {
      case PRoot:
        v = root(i, j) || (ext == EParallel && i == j);
        break;
      case PNonRoot:
        v = below;
        break;
      case PAny:
        v = ext == ESingle ? single(i, j) : ext == EParallel ? par(i, j) : strict(i, j);
        break;
      }
      out.set(i, j, v);
    }
  return out;
}

// ---- Automata as relations
// ------------------------------------------------------------------------

// The pairs a pair automaton accepts, inside the universe.
template <class Q>
Rel rel_of_reg(const Universe& u, const Reg<Q, Pair_symbol>& r) {
  return rel_of(u, [&](const Tm<Symbol>& s, const Tm<Symbol>& t) { return accepts_pair(r, s, t); });
}
// The pairs a ground tree transducer relates at the root: a state reached by s in A and t in B.
inline Rel rel_of_gtt(const Universe& u, const Gtt& g) {
  std::vector<FSet<Nat>> ra, rb;
  for (const auto& t : u.terms) {
    ra.push_back(run(g.first, t));
    rb.push_back(run(g.second, t));
  }
  Rel r(u.size());
  for (std::size_t i = 0; i < u.size(); ++i)
    for (std::size_t j = 0; j < u.size(); ++j)
      r.set(i, j, !inf_set(ra[i], rb[j]).empty());
  return r;
}
// The terms a term-set automaton accepts, inside the universe.
inline std::vector<char> set_of_reg(const Universe& u, const Rr1_reg& r) {
  std::vector<char> out;
  for (const auto& t : u.terms)
    out.push_back(accepts(r, t) ? 1 : 0);
  return out;
}

// Empty when equal; otherwise up to `limit` differing pairs, each marked with the side that
// holds it ("+" only in `got`, "-" only in `want`).
inline std::string rel_diff(const Universe& u, const Rel& got, const Rel& want, int limit = 6) {
  std::ostringstream out;
  int shown = 0;
  for (std::size_t i = 0; i < u.size() && shown < limit; ++i)
    for (std::size_t j = 0; j < u.size() && shown < limit; ++j)
      if (got(i, j) != want(i, j)) {
        out << (got(i, j) ? "+" : "-") << "(" << show(u.terms[i]) << ", " << show(u.terms[j])
            << ") ";
        ++shown;
      }
  return out.str();
}

// Whether a ground tree transducer has no epsilon pairs on either side.
inline bool epsilon_free(const Gtt& g) { return g.first.eps.empty() && g.second.eps.empty(); }

} // namespace quorlin::zep::test
