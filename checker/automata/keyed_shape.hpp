// A value automaton as the dense kernels read it: the one conversion of automata over any state
// and symbol type into dense ones.
#pragma once

#include "base/work_budget.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/ta.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorlin::zep {

namespace dense {
// Epsilon pairs kept as they are, or folded into the rules (a rule whose target reaches q by
// epsilon pairs also targets q) for the constructions that take none.
enum class Epsilons { fold, keep };
} // namespace dense

// Its states numbered in ascending order; its shape over those numbers (unless epsilon pairs are
// folded, rule r is the r-th rule of the set and the pairs keep the set's order; final the states
// of `fin` that are numbered); and each rule's symbol, left in the rule set, which keys the rules
// for the kernels.
template <class Q, class F>
struct Keyed_shape {
  State_numbering<Q> states; // the automaton's own numbering; empty when one was given
  dense::Dense_ta ta;
  std::vector<const F*> sym;
};

template <class Q>
struct Shape_options {
  // `tracks` symbol entries per rule in `table`; zero tracks by default.
  std::shared_ptr<dense::Symbol_table> table;
  std::uint32_t tracks = 0;
  dense::Epsilons eps = dense::Epsilons::keep;
  // States numbered by this ascending numbering (one shared by several automata, or one that
  // numbers finals no rule mentions) instead of the automaton's own.
  const State_numbering<Q>* numbering = nullptr;
};

// Writes no symbol entries.
struct No_symbol_entries {
  template <class F>
  void operator()(const F&, dense::Sym*) const {}
};

// `write(symbol, entries)` writes a rule's entries, which start absent; a run of rules with one
// symbol writes once.
template <class Q, class F, class Write = No_symbol_entries>
Keyed_shape<Q, F> keyed_shape(const Ta<Q, F>& a, const FSet<Q>& fin = FSet<Q>(),
                              const Shape_options<Q>& o = {}, const Write& write = {}) {
  Keyed_shape<Q, F> s;
  if (o.numbering == nullptr) s.states = State_numbering<Q>(a);
  const State_numbering<Q>& numbering = o.numbering ? *o.numbering : s.states;
  const auto& rules = a.rules.elements();
  std::size_t arguments = 0;
  for (const auto& rule : rules)
    arguments += rule.args.size();
  charge_work(a.eps.size());
  s.ta = dense::Dense_ta(o.table, o.tracks);
  s.ta.add_states(static_cast<dense::State>(numbering.size()));
  // The state of the k-th occurrence in walk order (each rule's arguments, then its target, then
  // both states of each epsilon pair); a given numbering may come from other automata, so its
  // states are looked up.
  std::size_t next = 0;
  auto number = [&](const Q& q) {
    const std::size_t k = next++;
    return static_cast<dense::State>(o.numbering ? o.numbering->index(q) : s.states.number(q, k));
  };
  std::vector<dense::Epsilon> eps;
  eps.reserve(a.eps.size());
  {
    const std::size_t at = next;
    next = arguments + rules.size();
    for (const auto& [p, q] : a.eps.elements()) {
      const dense::State from = number(p);
      eps.emplace_back(from, number(q));
    }
    next = at;
  }
  const bool fold = o.eps == dense::Epsilons::fold && !eps.empty();
  if (!fold) s.ta.reserve(rules.size(), arguments);
  const dense::Lists succ = fold ? dense::Lists::of_edges(s.ta.states(), eps) : dense::Lists{};
  std::vector<dense::State> entries(o.tracks), args, closure;
  std::vector<std::uint32_t> mark(fold ? s.ta.states() : 0, dense::kNone);
  const F* last = nullptr;
  for (std::size_t r = 0; r < rules.size(); ++r) {
    const auto& rule = rules[r];
    if (o.tracks != 0 && (last == nullptr || Compare<F>{}(rule.sym, *last) != Ordera::Eqa)) {
      std::fill(entries.begin(), entries.end(), dense::kAbsent);
      write(rule.sym, entries.data());
      last = &rule.sym;
    }
    args.clear();
    for (const Q& q : rule.args)
      args.push_back(number(q));
    closure.assign(1, number(rule.target));
    if (fold) {
      mark[closure[0]] = static_cast<std::uint32_t>(r);
      for (std::size_t i = 0; i < closure.size(); ++i)
        for (const std::uint32_t* t = succ.first(closure[i]); t != succ.last(closure[i]); ++t)
          if (mark[*t] != r) {
            mark[*t] = static_cast<std::uint32_t>(r);
            closure.push_back(*t);
          }
    }
    for (const dense::State t : closure) {
      charge_work(1 + args.size() + o.tracks);
      for (const dense::State q : args)
        s.ta.push_arg(q);
      if (o.tracks == 0)
        s.ta.close_rule(t);
      else
        s.ta.close_rule(entries.data(), t);
      s.sym.push_back(&rule.sym);
    }
  }
  if (!fold) s.ta.set_eps(std::move(eps));
  // Ascending: the numbers follow the state order.
  for (const Q& q : fin.elements()) {
    const std::size_t i = numbering.find(q);
    if (i != numbering.size()) s.ta.add_final(static_cast<dense::State>(i));
  }
  s.ta.finish();
  return s;
}

} // namespace quorlin::zep
