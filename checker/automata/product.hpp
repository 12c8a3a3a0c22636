// Product of two regular sets: an automaton over pairs of states that runs both operands side by
// side and accepts the terms both accept.
//
// Rules are paired through an index of the second operand's rules by symbol and arity, so only
// pairs that combine are ever formed. `product_reg_step` trims the product (bottom-up reachable,
// then productive states) and renumbers it in the order of the pair states; it works on dense
// pair numbers throughout and builds pair values only for `product_states_ta`, which returns the
// raw product.
#pragma once

#include "checker/automata/combine.hpp"
#include "checker/automata/reach.hpp"
#include "checker/automata/ta.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace automata_detail {

// Calls emit(ra, rb) for every rule ra of A and rb of B with equal symbols and equal arities.
template <class QA, class QB, class F, class Emit>
void for_each_combinable_rule_pair(const FSet<Ta_rule<QA, F>>& rules_a,
                                   const FSet<Ta_rule<QB, F>>& rules_b, const Emit& emit) {
  const auto& bs = rules_b.elements();
  const Compare<F> cf{};
  // Groups of B's rules with one symbol and one arity; the set is ordered by symbol first.
  struct Group {
    std::size_t sym_rule; // a rule of the group, for its symbol
    std::size_t arity;
    std::size_t begin, end; // into `order`
  };
  std::vector<std::size_t> order(bs.size());
  for (std::size_t j = 0; j < bs.size(); ++j)
    order[j] = j;
  std::vector<Group> groups;
  std::size_t run_begin = 0;
  for (std::size_t j = 0; j <= bs.size(); ++j) {
    if (j < bs.size() && (j == run_begin || cf(bs[j - 1].sym, bs[j].sym) == Ordera::Eqa)) continue;
    // [run_begin, j) is one symbol run: split it by arity.
    std::stable_sort(
        order.begin() + static_cast<std::ptrdiff_t>(run_begin),
        order.begin() + static_cast<std::ptrdiff_t>(j),
        [&bs](std::size_t x, std::size_t y) { return bs[x].args.size() < bs[y].args.size(); });
    for (std::size_t k = run_begin; k < j;) {
      std::size_t e = k;
      while (e < j && bs[order[e]].args.size() == bs[order[k]].args.size())
        ++e;
      groups.push_back(Group{order[k], bs[order[k]].args.size(), k, e});
      k = e;
    }
    run_begin = j;
  }
  for (const auto& ra : rules_a.elements()) {
    auto it =
        std::lower_bound(groups.begin(), groups.end(), ra, [&](const Group& g, const auto& r) {
          Ordera c = cf(bs[g.sym_rule].sym, r.sym);
          return c == Ordera::Lt || (c == Ordera::Eqa && g.arity < r.args.size());
        });
    if (it == groups.end() || it->arity != ra.args.size() ||
        cf(bs[it->sym_rule].sym, ra.sym) != Ordera::Eqa)
      continue;
    for (std::size_t k = it->begin; k < it->end; ++k)
      emit(ra, bs[order[k]]);
  }
}

} // namespace automata_detail

// product_states_ta(A, B): the raw product (final pairs, automaton over pair states): every
// combinable rule pair, the epsilon pairs of each side lifted with every state of the other, and
// all pairs of final states, whether or not they occur in the automaton. Nothing is trimmed.
template <class QA, class QB, class F>
Reg<std::pair<QA, QB>, F> product_states_ta(const Reg<QA, F>& a, const Reg<QB, F>& b) {
  using P = std::pair<QA, QB>;
  std::vector<P> fin;
  for (const QA& p : a.fin.elements())
    for (const QB& q : b.fin.elements())
      fin.emplace_back(p, q);
  std::vector<Ta_rule<P, F>> rules;
  automata_detail::for_each_combinable_rule_pair(
      a.ta.rules, b.ta.rules, [&rules](const Ta_rule<QA, F>& ra, const Ta_rule<QB, F>& rb) {
        rules.push_back(*combine_rule_pair(ra, rb));
      });
  std::vector<std::pair<P, P>> eps;
  const FSet<QA> sa = ta_states(a.ta);
  const FSet<QB> sb = ta_states(b.ta);
  for (const auto& e : a.ta.eps.elements())
    for (const QB& s : sb.elements())
      eps.push_back(product_eps_left(e, s));
  for (const auto& e : b.ta.eps.elements())
    for (const QA& s : sa.elements())
      eps.push_back(product_eps_right<QA, QB>(e, s));
  return Reg<P, F>{FSet<P>::from_list(std::move(fin)),
                   Ta<P, F>{FSet<Ta_rule<P, F>>::from_list(std::move(rules)),
                            FSet<std::pair<P, P>>::from_list(std::move(eps))}};
}

// product_reg_step(A, B): the product, trimmed to the states that are reached bottom-up and from
// which a final pair is reached, renumbered 0 .. n-1 in the order of the pair states (A's state
// first). Final pairs that are not states of the trimmed product are dropped.
template <class QA, class QB, class F>
Reg<Nat, F> product_reg_step(const Reg<QA, F>& a, const Reg<QB, F>& b) {
  using automata_detail::Dense_ta;
  const State_numbering<QA> na = number_states(a.ta);
  const State_numbering<QB> nb = number_states(b.ta);
  const std::uint64_t width = nb.size();
  // Pair states are numbered densely as they appear; key = (A number) * width + (B number),
  // which ascends with the pair order.
  std::unordered_map<std::uint64_t, std::uint32_t> ids;
  std::vector<std::uint64_t> keys;
  auto pair_id = [&](std::size_t i, std::size_t j) {
    std::uint64_t key = static_cast<std::uint64_t>(i) * width + j;
    auto [it, fresh] = ids.emplace(key, static_cast<std::uint32_t>(keys.size()));
    if (fresh) keys.push_back(key);
    return it->second;
  };
  struct Rule {
    const F* sym;
    std::vector<std::uint32_t> args;
    std::uint32_t target;
  };
  std::vector<Rule> rules;
  automata_detail::for_each_combinable_rule_pair(
      a.ta.rules, b.ta.rules, [&](const Ta_rule<QA, F>& ra, const Ta_rule<QB, F>& rb) {
        Rule r{&rb.sym, {}, 0};
        r.args.reserve(ra.args.size());
        for (std::size_t k = 0; k < ra.args.size(); ++k)
          r.args.push_back(pair_id(na.index(ra.args[k]), nb.index(rb.args[k])));
        r.target = pair_id(na.index(ra.target), nb.index(rb.target));
        rules.push_back(std::move(r));
      });
  std::vector<std::pair<std::uint32_t, std::uint32_t>> eps;
  for (const auto& e : a.ta.eps.elements()) {
    std::size_t p = na.index(e.first), q = na.index(e.second);
    for (std::size_t s = 0; s < nb.size(); ++s)
      eps.emplace_back(pair_id(p, s), pair_id(q, s));
  }
  for (const auto& e : b.ta.eps.elements()) {
    std::size_t p = nb.index(e.first), q = nb.index(e.second);
    for (std::size_t s = 0; s < na.size(); ++s)
      eps.emplace_back(pair_id(s, p), pair_id(s, q));
  }
  // Final pairs that are states of the raw product (no other can survive the trimming).
  std::vector<std::uint32_t> fin;
  for (const QA& p : a.fin.elements()) {
    std::size_t i = na.find(p);
    if (i == na.size()) continue;
    for (const QB& q : b.fin.elements()) {
      std::size_t j = nb.find(q);
      if (j == nb.size()) continue;
      auto it = ids.find(static_cast<std::uint64_t>(i) * width + j);
      if (it != ids.end()) fin.push_back(it->second);
    }
  }
  // Accessible part.
  Dense_ta d;
  d.n = keys.size();
  d.rule_args.reserve(rules.size());
  for (const Rule& r : rules) {
    d.rule_args.push_back(automata_detail::distinct_numbers(r.args));
    d.rule_target.push_back(r.target);
  }
  d.eps = eps;
  const std::vector<bool> reached = automata_detail::dense_reachable(d);
  Dense_ta t1;
  t1.n = d.n;
  std::vector<std::size_t> t1_rules;
  for (std::size_t k = 0; k < rules.size(); ++k) {
    bool all = reached[rules[k].target];
    for (std::uint32_t q : d.rule_args[k])
      all = all && reached[q];
    if (!all) continue;
    t1_rules.push_back(k);
    t1.rule_args.push_back(d.rule_args[k]);
    t1.rule_target.push_back(rules[k].target);
  }
  for (const auto& e : eps)
    if (reached[e.first] && reached[e.second]) t1.eps.push_back(e);
  // Productive part.
  const std::vector<bool> useful = automata_detail::dense_backward(t1, fin);
  std::vector<bool> in_t2(d.n, false);
  std::vector<std::size_t> t2_rules;
  for (std::size_t k : t1_rules) {
    const Rule& r = rules[k];
    bool all = useful[r.target];
    for (std::uint32_t q : r.args)
      all = all && useful[q];
    if (!all) continue;
    t2_rules.push_back(k);
    in_t2[r.target] = true;
    for (std::uint32_t q : r.args)
      in_t2[q] = true;
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> t2_eps;
  for (const auto& e : t1.eps)
    if (useful[e.first] && useful[e.second]) {
      t2_eps.push_back(e);
      in_t2[e.first] = in_t2[e.second] = true;
    }
  // Renumbering in pair order.
  std::vector<std::uint32_t> kept;
  for (std::uint32_t id = 0; id < d.n; ++id)
    if (in_t2[id]) kept.push_back(id);
  std::sort(kept.begin(), kept.end(),
            [&keys](std::uint32_t x, std::uint32_t y) { return keys[x] < keys[y]; });
  std::vector<std::uint32_t> number(d.n, 0);
  for (std::size_t k = 0; k < kept.size(); ++k)
    number[kept[k]] = static_cast<std::uint32_t>(k);
  std::vector<Ta_rule<Nat, F>> out_rules;
  out_rules.reserve(t2_rules.size());
  for (std::size_t k : t2_rules) {
    const Rule& r = rules[k];
    std::vector<Nat> args;
    args.reserve(r.args.size());
    for (std::uint32_t q : r.args)
      args.emplace_back(number[q]);
    out_rules.push_back(Ta_rule<Nat, F>{*r.sym, std::move(args), Nat(number[r.target])});
  }
  std::vector<std::pair<Nat, Nat>> out_eps;
  out_eps.reserve(t2_eps.size());
  for (const auto& e : t2_eps)
    out_eps.emplace_back(Nat(number[e.first]), Nat(number[e.second]));
  std::vector<Nat> out_fin;
  for (std::uint32_t f : fin)
    if (in_t2[f]) out_fin.emplace_back(number[f]);
  return Reg<Nat, F>{FSet<Nat>::from_list(std::move(out_fin)),
                     Ta<Nat, F>{FSet<Ta_rule<Nat, F>>::from_list(std::move(out_rules)),
                                FSet<std::pair<Nat, Nat>>::from_list(std::move(out_eps))}};
}

// product_reg(a, xs): folds product_reg_step over xs, each element the first operand and the
// value so far the second. An empty list gives a itself, untrimmed.
template <class F>
Reg<Nat, F> product_reg(const Reg<Nat, F>& a, const std::vector<Reg<Nat, F>>& xs) {
  Reg<Nat, F> acc = a;
  for (const Reg<Nat, F>& x : xs)
    acc = product_reg_step(x, acc);
  return acc;
}

} // namespace quorlin::zep
