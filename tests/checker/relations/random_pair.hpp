// Random small pair automata for the tests of the compositions.
#pragma once

#include "tests/checker/relations/brute.hpp"

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace quorlin::zep::test {

inline Ta_rule<Nat, Pair_symbol> prule(const char* f, const char* g, std::vector<int> args,
                                       int target) {
  auto o = [](const char* x) { return x ? Opt_symbol(sym(x)) : Opt_symbol(); };
  return TA_rule(Pair_symbol(o(f), o(g)), std::vector<Nat>(args.begin(), args.end()), Nat(target));
}

// Random pair automata, not only well-formed ones: outer symbols outside the signature, arities
// that disagree with it, pairs with both halves absent, epsilon pairs.
inline Rr2_reg random_pair_reg(std::mt19937& gen, int n) {
  static const std::vector<std::pair<const char*, int>> syms = {{nullptr, 0}, {"a", 0}, {"b", 0},
                                                                {"c", 0},     {"f", 1}, {"g", 2}};
  std::uniform_int_distribution<int> st(0, n - 1), pick(0, static_cast<int>(syms.size()) - 1);
  std::vector<Ta_rule<Nat, Pair_symbol>> rs;
  const int count = 6 * n + static_cast<int>(gen() % 4);
  for (int k = 0; k < count; ++k) {
    const auto& x = syms[pick(gen)];
    const auto& y = syms[pick(gen)];
    int arity = std::max(x.second, y.second);
    if (gen() % 12 == 0) arity = static_cast<int>(gen() % 3);
    std::vector<int> args;
    for (int i = 0; i < arity; ++i)
      args.push_back(st(gen));
    rs.push_back(prule(x.first, y.first, args, st(gen)));
  }
  std::vector<std::pair<int, int>> ps;
  for (int k = static_cast<int>(gen() % 3); k > 0; --k)
    ps.emplace_back(st(gen), st(gen));
  std::vector<int> fin{st(gen), st(gen)};
  return make_reg(nats(std::move(fin)),
                  TA(FSet<Ta_rule<Nat, Pair_symbol>>::from_list(std::move(rs)), eps(ps)));
}

} // namespace quorlin::zep::test
