// Conversions between value automata over natural-number states and dense automata.
//
// Into the dense form, states are renumbered densely in ascending order and symbols interned in
// the given table. Epsilon pairs are either folded into the rules (a rule whose target reaches q
// by epsilon pairs also targets q), for the constructions that take none, or kept as they are.
// Out of the dense form, state i becomes the natural number i.
#pragma once

#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/ta.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quorlin::zep::dense {

enum class Epsilons { fold, keep };

// The one conversion of value rules into the dense form: the rules and epsilon pairs of an
// automaton over `states` states numbered by `index(q)`, without finals. `write(sym, entries)`
// writes the `tracks` entries of a rule symbol; runs of rules with one symbol (the rules are
// sorted by symbol first) write it once. Unless epsilon pairs are folded, rule r of the result is
// the r-th rule of the set: an automaton of zero tracks is the rules' shape, its symbols read
// from the set or keyed beside it.
template <class Q, class F, class Index, class Write>
Dense_ta dense_of_rules(const FSet<Ta_rule<Q, F>>& rule_set, const FSet<std::pair<Q, Q>>& eps_set,
                        std::uint32_t states, const Index& index, std::uint32_t tracks,
                        const std::shared_ptr<Symbol_table>& table, Epsilons mode,
                        const Write& write) {
  const auto& rules = rule_set.elements();
  Dense_ta out(table, tracks);
  out.add_states(states);
  std::vector<Epsilon> eps;
  eps.reserve(eps_set.size());
  for (const auto& [p, q] : eps_set)
    eps.emplace_back(index(p), index(q));
  const bool fold = mode == Epsilons::fold && !eps.empty();
  if (!fold) {
    std::size_t arguments = 0;
    for (const auto& rule : rules)
      arguments += rule.args.size();
    out.reserve(rules.size(), arguments);
  }
  const Lists succ = fold ? Lists::of_edges(out.states(), eps) : Lists{};
  std::vector<std::uint32_t> sym(tracks), args, closure, mark(fold ? out.states() : 0, kNone);
  const F* last_sym = nullptr;
  for (std::size_t r = 0; r < rules.size(); ++r) {
    const auto& rule = rules[r];
    if (tracks != 0 && (last_sym == nullptr || Compare<F>{}(rule.sym, *last_sym) != Ordera::Eqa)) {
      std::fill(sym.begin(), sym.end(), kAbsent);
      write(rule.sym, sym.data());
      last_sym = &rule.sym;
    }
    args.clear();
    for (const Q& q : rule.args)
      args.push_back(index(q));
    const std::uint32_t t = index(rule.target);
    if (!fold) {
      out.add_rule(sym.data(), args.data(), args.size(), t);
      continue;
    }
    closure.assign(1, t);
    mark[t] = static_cast<std::uint32_t>(r);
    for (std::size_t i = 0; i < closure.size(); ++i)
      for (const std::uint32_t* s = succ.first(closure[i]); s != succ.last(closure[i]); ++s)
        if (mark[*s] != r) {
          mark[*s] = static_cast<std::uint32_t>(r);
          closure.push_back(*s);
        }
    for (std::uint32_t q : closure)
      out.add_rule(sym.data(), args.data(), args.size(), q);
  }
  if (!fold) out.set_eps(std::move(eps));
  return out;
}

// Two tracks: (s, t) -> [s, t], or [t, s] when swapped.
Dense_ta of_pair_reg(const Reg<Nat, Pair_symbol>& a, bool swapped,
                     const std::shared_ptr<Symbol_table>& table, Epsilons eps = Epsilons::fold);
// `tracks` tracks; a list symbol's entries past `tracks` are dropped, missing ones are absent.
Dense_ta of_tuple_reg(const Reg<Nat, List_symbol>& a, std::uint32_t tracks,
                      const std::shared_ptr<Symbol_table>& table, Epsilons eps = Epsilons::fold);

// Back to values (any number of tracks; absent entries become empty optionals).
Reg<Nat, List_symbol> tuple_reg_of(const Dense_ta& a);

// `a` with every rule's symbol replaced by `map(symbol)`.
template <class G, class F, class Map>
Reg<Nat, G> with_symbols(const Reg<Nat, F>& a, const Map& map) {
  std::vector<Ta_rule<Nat, G>> rules;
  rules.reserve(a.ta.rules.size());
  for (const Ta_rule<Nat, F>& r : a.ta.rules)
    rules.push_back(TA_rule(map(r.sym), r.args, r.target));
  return make_reg(a.fin, TA(FSet<Ta_rule<Nat, G>>::from_list(std::move(rules)), a.ta.eps));
}

// Two tracks, read back in the order `of_pair_reg` wrote them.
inline Reg<Nat, Pair_symbol> pair_reg_of(const Dense_ta& a, bool swapped) {
  return with_symbols<Pair_symbol>(tuple_reg_of(a), [swapped](const List_symbol& s) {
    return swapped ? Pair_symbol(s[1], s[0]) : Pair_symbol(s[0], s[1]);
  });
}

} // namespace quorlin::zep::dense
