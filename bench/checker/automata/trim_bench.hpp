// Benchmark inputs for trimming and relabelling: random automata with a fixed seed, layered so
// that most states are reached bottom-up (arguments are always lower states) and most lead to a
// final state (the highest states are final), with a share of epsilon pairs and of rules that
// trimming removes.
#pragma once

#include "checker/automata/ta.hpp"

#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quorlin::zep::bench {

template <class Q, class MakeState>
Reg<Q, Symbol> layered_reg(std::size_t rule_count, const MakeState& make_state) {
  std::mt19937_64 gen(20261216);
  const std::size_t states = rule_count / 4 + 16;
  const std::vector<Symbol> syms = {Symbol::from_utf8("a"), Symbol::from_utf8("b"),
                                    Symbol::from_utf8("f"), Symbol::from_utf8("g")};
  std::vector<Ta_rule<Q, Symbol>> rules;
  rules.reserve(rule_count);
  for (std::size_t k = 0; k < rule_count; ++k) {
    const std::size_t target = gen() % states;
    std::vector<Q> args;
    if (target >= 8) {
      const std::size_t arity = 1 + gen() % 2;
      // One rule in twenty waits for a higher state: some of those are never reached.
      const std::size_t bound = gen() % 20 == 0 ? states : target;
      for (std::size_t i = 0; i < arity; ++i)
        args.push_back(make_state(gen() % bound));
    }
    rules.push_back(TA_rule(syms[args.size() == 0 ? gen() % 2 : args.size() + 1], std::move(args),
                            make_state(target)));
  }
  std::vector<std::pair<Q, Q>> eps;
  for (std::size_t k = 0; k < rule_count / 20; ++k) {
    const std::size_t p = gen() % states;
    eps.emplace_back(make_state(p), make_state(p + gen() % (states - p)));
  }
  std::vector<Q> fin;
  for (std::size_t q = states - 8; q < states; ++q)
    fin.push_back(make_state(q));
  return make_reg(FSet<Q>::from_list(std::move(fin)),
                  TA(FSet<Ta_rule<Q, Symbol>>::from_list(std::move(rules)),
                     FSet<std::pair<Q, Q>>::from_list(std::move(eps))));
}

inline Reg<Nat, Symbol> layered_nat_reg(std::size_t rule_count) {
  return layered_reg<Nat>(rule_count, [](std::size_t q) { return Nat(q); });
}

// The same automaton over pair states (p mod 7, p), as products produce them.
using Pair_state = std::pair<Nat, Nat>;
inline Reg<Pair_state, Symbol> layered_pair_reg(std::size_t rule_count) {
  return layered_reg<Pair_state>(rule_count,
                                 [](std::size_t q) { return Pair_state(Nat(q % 7), Nat(q)); });
}

} // namespace quorlin::zep::bench
