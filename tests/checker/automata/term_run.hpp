// Test support: small ground terms over any symbol type, run through an automaton bottom-up, so
// that tests can check languages by membership instead of by internal numbering.
#pragma once

#include "checker/automata/ta.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quorlin::zep::test {

template <class F>
struct Tm {
  F f;
  std::vector<Tm> kids;
};

inline Symbol sym(const char* name) { return Symbol::from_utf8(name); }
inline Tm<Symbol> tm(const char* f, std::vector<Tm<Symbol>> kids = {}) {
  return Tm<Symbol>{sym(f), std::move(kids)};
}

// The states a term reaches, epsilon pairs followed to the end.
template <class Q, class F>
FSet<Q> run(const Ta<Q, F>& a, const Tm<F>& t) {
  std::vector<FSet<Q>> kid_states;
  for (const auto& k : t.kids)
    kid_states.push_back(run(a, k));
  std::vector<Q> reached;
  for (const auto& r : a.rules.elements()) {
    if (!(r.sym == t.f) || r.args.size() != t.kids.size()) continue;
    bool ok = true;
    for (std::size_t i = 0; i < r.args.size() && ok; ++i)
      ok = kid_states[i].contains(r.args[i]);
    if (ok) reached.push_back(r.target);
  }
  for (bool grew = true; grew;) {
    grew = false;
    FSet<Q> now = FSet<Q>::from_list(reached);
    for (const auto& [p, q] : a.eps.elements())
      if (now.contains(p) && !now.contains(q)) {
        reached.push_back(q);
        grew = true;
      }
  }
  return FSet<Q>::from_list(std::move(reached));
}

template <class Q, class F>
bool accepts(const Reg<Q, F>& r, const Tm<F>& t) {
  return !inf_set(run(r.ta, t), r.fin).empty();
}

// The overlay of two terms: one node per position of either, absent where a term has none.
inline Tm<Pair_symbol> overlay(const Tm<Symbol>* s, const Tm<Symbol>* t) {
  Tm<Pair_symbol> out{
      Pair_symbol(s ? Opt_symbol(s->f) : std::nullopt, t ? Opt_symbol(t->f) : std::nullopt), {}};
  const std::size_t n = std::max(s ? s->kids.size() : 0, t ? t->kids.size() : 0);
  for (std::size_t i = 0; i < n; ++i)
    out.kids.push_back(overlay(s && i < s->kids.size() ? &s->kids[i] : nullptr,
                               t && i < t->kids.size() ? &t->kids[i] : nullptr));
  return out;
}
inline Tm<Pair_symbol> overlay(const Tm<Symbol>& s, const Tm<Symbol>& t) { return overlay(&s, &t); }

// Every term over the signature with at most `depth` levels.
inline std::vector<Tm<Symbol>> terms_up_to(const std::vector<std::pair<const char*, int>>& sig,
                                           int depth) {
  std::vector<Tm<Symbol>> level;
  for (int d = 0; d < depth; ++d) {
    std::vector<Tm<Symbol>> next;
    for (const auto& [f, n] : sig) {
      if (n == 0) {
        next.push_back(tm(f));
        continue;
      }
      // Every choice of n arguments from the previous level.
      std::vector<std::size_t> pick(static_cast<std::size_t>(n), 0);
      if (level.empty()) continue;
      for (;;) {
        std::vector<Tm<Symbol>> kids;
        for (std::size_t i : pick)
          kids.push_back(level[i]);
        next.push_back(tm(f, std::move(kids)));
        std::size_t i = pick.size();
        while (i > 0 && pick[i - 1] + 1 == level.size())
          pick[--i] = 0;
        if (i == 0) break;
        ++pick[i - 1];
      }
    }
    level = std::move(next);
  }
  return level;
}

// Shorthands for automata over naturals and checker symbols.
using NRule = Ta_rule<Nat, Symbol>;
inline NRule rule(const char* f, std::vector<int> args, int target) {
  std::vector<Nat> qs(args.begin(), args.end());
  return TA_rule(sym(f), std::move(qs), Nat(target));
}
inline FSet<NRule> rules(std::vector<NRule> rs) { return FSet<NRule>::from_list(std::move(rs)); }
inline FSet<std::pair<Nat, Nat>> eps(std::vector<std::pair<int, int>> ps) {
  std::vector<std::pair<Nat, Nat>> out;
  for (auto [p, q] : ps)
    out.emplace_back(p, q);
  return FSet<std::pair<Nat, Nat>>::from_list(std::move(out));
}
inline FSet<Nat> nats(std::vector<int> xs) {
  return FSet<Nat>::from_list(std::vector<Nat>(xs.begin(), xs.end()));
}
inline Reg<Nat, Symbol> reg(std::vector<int> fin, std::vector<NRule> rs,
                            std::vector<std::pair<int, int>> ps = {}) {
  return make_reg(nats(std::move(fin)), TA(rules(std::move(rs)), eps(std::move(ps))));
}

// A random regular set over states 0..3 and the symbols `sig`: five random rules, a constant rule
// "a", `finals` final states and one epsilon pair. Draws happen in a fixed order, so a seed
// always gives the same automaton.
inline Reg<Nat, Symbol>
random_reg(std::mt19937& gen, const std::vector<std::pair<const char*, int>>& sig, int finals) {
  std::uniform_int_distribution<int> state(0, 3);
  std::vector<NRule> rs;
  for (int k = 0; k < 5; ++k) {
    const auto& [f, n] = sig[static_cast<std::size_t>(gen() % sig.size())];
    std::vector<int> args;
    for (int i = 0; i < n; ++i)
      args.push_back(state(gen));
    const int target = state(gen);
    rs.push_back(rule(f, args, target));
  }
  rs.push_back(rule("a", {}, state(gen)));
  std::vector<int> fin;
  for (int k = 0; k < finals; ++k)
    fin.push_back(state(gen));
  const int p = state(gen);
  const int q = state(gen);
  return reg(fin, rs, {{p, q}});
}

} // namespace quorlin::zep::test
