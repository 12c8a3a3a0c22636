// Disjoint union of two regular sets: both automata side by side, renumbered to natural numbers.
//
// The tagged states (Inl for the first operand, Inr for the second) are never built: with every
// Inl before every Inr, a state of the first operand gets its position among the first operand's
// states, and a state of the second gets that count plus its position among its own.
#pragma once

#include "checker/automata/ta.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace quorlin::zep {

// union_reg_step(A, B): accepts what A or B accepts. Final states that occur in no rule and no
// epsilon pair of their own automaton are dropped; nothing is trimmed otherwise.
template <class QA, class QB, class F>
Reg<Nat, F> union_reg_step(const Reg<QA, F>& a, const Reg<QB, F>& b) {
  const State_numbering<QA> na = number_states(a.ta);
  const State_numbering<QB> nb = number_states(b.ta);
  const std::size_t offset = na.size();
  std::vector<Ta_rule<Nat, F>> rules;
  rules.reserve(a.ta.rules.size() + b.ta.rules.size());
  auto add_rules = [&rules](const auto& rs, const auto& num, std::size_t base) {
    for (const auto& r : rs.elements()) {
      std::vector<Nat> args;
      args.reserve(r.args.size());
      for (const auto& q : r.args)
        args.emplace_back(base + num.index(q));
      rules.push_back(Ta_rule<Nat, F>{r.sym, std::move(args), Nat(base + num.index(r.target))});
    }
  };
  add_rules(a.ta.rules, na, 0);
  add_rules(b.ta.rules, nb, offset);
  std::vector<std::pair<Nat, Nat>> eps;
  eps.reserve(a.ta.eps.size() + b.ta.eps.size());
  for (const auto& e : a.ta.eps.elements())
    eps.emplace_back(Nat(na.index(e.first)), Nat(na.index(e.second)));
  for (const auto& e : b.ta.eps.elements())
    eps.emplace_back(Nat(offset + nb.index(e.first)), Nat(offset + nb.index(e.second)));
  std::vector<Nat> fin;
  for (const QA& p : a.fin.elements()) {
    std::size_t i = na.find(p);
    if (i != na.size()) fin.emplace_back(i);
  }
  for (const QB& q : b.fin.elements()) {
    std::size_t j = nb.find(q);
    if (j != nb.size()) fin.emplace_back(offset + j);
  }
  return Reg<Nat, F>{FSet<Nat>::from_list(std::move(fin)),
                     Ta<Nat, F>{FSet<Ta_rule<Nat, F>>::from_list(std::move(rules)),
                                FSet<std::pair<Nat, Nat>>::from_list(std::move(eps))}};
}

// union_reg(a, xs): folds union_reg_step over xs, each element the first operand and the value so
// far the second. An empty list gives a itself, not renumbered.
template <class F>
Reg<Nat, F> union_reg(const Reg<Nat, F>& a, const std::vector<Reg<Nat, F>>& xs) {
  Reg<Nat, F> acc = a;
  for (const Reg<Nat, F>& x : xs)
    acc = union_reg_step(x, acc);
  return acc;
}

} // namespace quorlin::zep
