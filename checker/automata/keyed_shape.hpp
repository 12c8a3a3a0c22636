// A value automaton as the dense kernels read it: the one way automata over any state and symbol
// type become dense ones.
#pragma once

#include "base/work_budget.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/state_index_map.hpp"
#include "checker/automata/ta.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorlin::zep {

// Its states numbered in ascending order; its shape over those numbers (rule r is the r-th rule
// of the set, epsilon pairs in the set's order, final the states of `fin` that are states of the
// automaton); and each rule's symbol, left in the rule set, which keys the rules for the kernels.
template <class Q, class F>
struct Keyed_shape {
  State_index_map<Q> states;
  dense::Dense_ta ta;
  std::vector<const F*> sym;
};

// Writes no symbol entries: the shape has zero tracks.
struct No_symbol_entries {
  template <class F>
  void operator()(const F&, dense::Sym*) const {}
};

// `tracks` symbol entries per rule in `table`, written by `write(symbol, entries)` (entries start
// absent; a run of rules with one symbol writes once); zero tracks by default.
template <class Q, class F, class Write = No_symbol_entries>
Keyed_shape<Q, F> keyed_shape(const Ta<Q, F>& a, const FSet<Q>& fin = FSet<Q>(),
                              std::shared_ptr<dense::Symbol_table> table = nullptr,
                              std::uint32_t tracks = 0, const Write& write = {}) {
  Keyed_shape<Q, F> s{State_index_map<Q>(a), dense::Dense_ta(std::move(table), tracks), {}};
  // The occurrence numbers follow the walk below, so no state is looked up.
  const std::vector<std::size_t>& numbers = s.states.occurrence_numbers();
  const auto& rules = a.rules.elements();
  const std::size_t arguments = numbers.size() - rules.size() - 2 * a.eps.size();
  charge_work(rules.size() * (1 + tracks) + arguments + a.eps.size());
  s.ta.add_states(static_cast<dense::State>(s.states.size()));
  s.ta.reserve(rules.size(), arguments);
  s.sym.reserve(rules.size());
  std::vector<dense::Sym> entries(tracks);
  const F* last = nullptr;
  std::size_t next = 0;
  for (const auto& rule : rules) {
    for (std::size_t n = rule.args.size(); n > 0; --n)
      s.ta.push_arg(static_cast<dense::State>(numbers[next++]));
    const auto target = static_cast<dense::State>(numbers[next++]);
    if (tracks == 0) {
      s.ta.close_rule(target);
    } else {
      if (last == nullptr || Compare<F>{}(rule.sym, *last) != Ordera::Eqa) {
        std::fill(entries.begin(), entries.end(), dense::kAbsent);
        write(rule.sym, entries.data());
        last = &rule.sym;
      }
      s.ta.close_rule(entries.data(), target);
    }
    s.sym.push_back(&rule.sym);
  }
  for (std::size_t e = 0; e < a.eps.size(); ++e, next += 2)
    s.ta.add_eps(static_cast<dense::State>(numbers[next]),
                 static_cast<dense::State>(numbers[next + 1]));
  // Ascending: the numbers follow the state order.
  for (const Q& q : fin.elements())
    if (const std::size_t i = s.states.find(q); i != s.states.size())
      s.ta.add_final(static_cast<dense::State>(i));
  s.ta.finish();
  return s;
}

} // namespace quorlin::zep
