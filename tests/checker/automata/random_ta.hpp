// Test support: small random automata over a, b (constants), f (unary) and g (binary) with a fixed
// seed, and every term over that signature up to a depth, for language checks by membership.
#pragma once

#include "tests/checker/automata/term_run.hpp"

#include <random>
#include <vector>

namespace quorlin::zep::test {

inline const std::vector<std::pair<const char*, int>>& small_signature() {
  static const std::vector<std::pair<const char*, int>> sig = {
      {"a", 0}, {"b", 0}, {"f", 1}, {"g", 2}};
  return sig;
}

// An automaton over `sig` with states 0 .. n-1, about `density` rules per (symbol, arity) and a
// few epsilon pairs.
inline Reg<Nat, Symbol> random_reg_over(std::mt19937& gen,
                                        const std::vector<std::pair<const char*, int>>& sig, int n,
                                        int density, bool with_eps) {
  std::uniform_int_distribution<int> st(0, n - 1);
  std::vector<NRule> rs;
  for (const auto& [f, arity] : sig)
    for (int k = 0; k < density; ++k) {
      std::vector<int> args;
      for (int i = 0; i < arity; ++i)
        args.push_back(st(gen));
      rs.push_back(rule(f, args, st(gen)));
    }
  std::vector<std::pair<int, int>> ps;
  if (with_eps)
    for (int k = 0; k < 2; ++k)
      ps.emplace_back(st(gen), st(gen));
  std::vector<int> fin{st(gen)};
  if (gen() % 2) fin.push_back(st(gen));
  return reg(fin, rs, ps);
}

// The same over a, b, f and g.
inline Reg<Nat, Symbol> random_reg(std::mt19937& gen, int n, int density, bool with_eps) {
  return random_reg_over(gen, small_signature(), n, density, with_eps);
}

inline const std::vector<Tm<Symbol>>& small_terms() {
  static const std::vector<Tm<Symbol>> ts = [] {
    std::vector<Tm<Symbol>> out;
    for (int d = 1; d <= 3; ++d)
      for (auto& t : terms_up_to(small_signature(), d))
        out.push_back(std::move(t));
    return out;
  }();
  return ts;
}

} // namespace quorlin::zep::test
