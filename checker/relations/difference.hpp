// Difference of regular sets: the terms (or encoded pairs, or tuples) that A accepts and B does
// not, and the product of two tree automata.
//
// The construction is the classical one: complete B over the symbols of A's rules with a state
// that every term reaches, make it deterministic by the subset construction, take as final the
// sets without a final state of B, intersect with A, trim, renumber in the order (state of A,
// set in lexicographic order). The intersection is the only part that is built: the search runs
// over pairs (state of A, set) that some term reaches in both, computing a set's successors only
// for the tuples that a rule of A asks for. A pair that the trimmed product keeps is reached by
// a term and leads to a final pair, so its set is reachable and productive in the complement:
// the trimmed result is that of the full complement, trimmed, multiplied with A and trimmed.
//
// One operation over any symbol type: checker symbols (term sets), pair symbols (relations) and
// track symbols (the checker's negation) share it.
#pragma once

#include "checker/automata/combine.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/reach.hpp"
#include "checker/relations/subset.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlin::zep {

// product_automaton(T1, T2): every pair of rules with equal symbols and arities combined into one
// rule over pairs of states, the epsilon pairs of each side paired with every state of the other.
// The raw product: nothing is trimmed.
template <class Q1, class Q2, class F>
Ta<std::pair<Q1, Q2>, F> product_automaton(const Ta<Q1, F>& a, const Ta<Q2, F>& b) {
  return product_states_ta(make_reg(FSet<Q1>(), a), make_reg(FSet<Q2>(), b)).ta;
}

namespace difference_detail {

using subset_detail::Id;
using subset_detail::none;

// The completion of B over the (symbol, arity) pairs of A's rules, as dense groups: state 0 is
// the universal state, state k + 1 is B's k-th state. Only the groups of A's rule signature are
// built; B's other rules could never be used.
template <class F>
subset_detail::Dense_groups<F>
completion(const automata_detail::Dense_rules<F>& ra, const FSet<Ta_rule<Nat, F>>& rules_b,
           const FSet<std::pair<Nat, Nat>>& eps_b, const State_numbering<Nat>& nb) {
  subset_detail::Dense_groups<F> d;
  d.states = nb.size() + 1;
  // Rule signature of A, ascending.
  std::vector<std::pair<const F*, std::size_t>> sig;
  for (std::size_t r = 0; r < ra.size(); ++r)
    sig.emplace_back(ra.sym[r], ra.arity(r));
  const Compare<F> cf{};
  auto sig_less = [&cf](const std::pair<const F*, std::size_t>& x,
                        const std::pair<const F*, std::size_t>& y) {
    const Ordera c = cf(*x.first, *y.first);
    return c == Ordera::Lt || (c == Ordera::Eqa && x.second < y.second);
  };
  std::sort(sig.begin(), sig.end(), sig_less);
  sig.erase(
      std::unique(sig.begin(), sig.end(),
                  [&](const auto& x, const auto& y) { return !sig_less(x, y) && !sig_less(y, x); }),
      sig.end());
  for (const auto& [f, n] : sig) {
    d.groups.emplace_back();
    auto& g = d.groups.back();
    g.sym = f;
    g.arity = n;
    g.args.assign(n, 0); // the universal rule
    g.targets.push_back(0);
  }
  for (const auto& r : rules_b.elements()) {
    const std::size_t g = d.find(r.sym, r.args.size());
    if (g == d.groups.size()) continue;
    auto& grp = d.groups[g];
    for (const Nat& q : r.args)
      grp.args.push_back(static_cast<Id>(nb.index(q) + 1));
    grp.targets.push_back(static_cast<Id>(nb.index(r.target) + 1));
  }
  for (const auto& [p, q] : eps_b.elements())
    d.eps.emplace_back(static_cast<Id>(nb.index(p) + 1), static_cast<Id>(nb.index(q) + 1));
  d.index();
  return d;
}

} // namespace difference_detail

// reg_difference(A, B): accepts what A accepts and B does not; states 0 .. n-1 numbered in the
// order of the pairs (state of A, state set of B's completion), sets compared by their ascending
// element lists. Epsilon pairs of A reappear between the pairs that survive.
template <class F>
Reg<Nat, F> reg_difference(const Reg<Nat, F>& a, const Reg<Nat, F>& b) {
  using difference_detail::Id;
  using difference_detail::none;
  const State_numbering<Nat> na = number_states(a.ta);
  const State_numbering<Nat> nb = number_states(b.ta);
  const auto ra = automata_detail::dense_rules(a.ta.rules, na);
  subset_detail::Subset_engine<F> engine(
      difference_detail::completion(ra, b.ta.rules, b.ta.eps, nb));
  std::vector<std::size_t> group_of(ra.size());
  for (std::size_t r = 0; r < ra.size(); ++r)
    group_of[r] = engine.automaton().find(*ra.sym[r], ra.arity(r));

  // Pairs (state of A, set), numbered in the order reached.
  std::vector<std::pair<Id, Id>> pairs;
  std::unordered_map<std::uint64_t, Id> pair_id;
  std::vector<Id> work;
  auto reach = [&](Id q, Id x) {
    const std::uint64_t key = (static_cast<std::uint64_t>(q) << 32) | x;
    auto [it, fresh] = pair_id.try_emplace(key, static_cast<Id>(pairs.size()));
    if (fresh) {
      pairs.emplace_back(q, x);
      work.push_back(it->second);
    }
    return it->second;
  };
  // Product rules: rule of A, argument pairs, target pair.
  struct Prod_rule {
    std::uint32_t rule;
    std::vector<Id> args;
    Id target;
  };
  std::vector<Prod_rule> prod;
  std::vector<std::pair<Id, Id>> prod_eps;

  for (std::size_t r = 0; r < ra.size(); ++r)
    if (ra.arity(r) == 0) {
      const Id x = engine.cached_target(group_of[r], nullptr);
      // The universal rule makes every target nonempty.
      prod.push_back(Prod_rule{static_cast<std::uint32_t>(r), {}, reach(ra.target[r], x)});
    }
  // A's rules by argument state (rule, position), and A's epsilon pairs by first state.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> by_arg_edges, eps_edges, rule_pos;
  for (std::size_t r = 0; r < ra.size(); ++r)
    for (std::uint32_t k = 0; k < ra.arity(r); ++k) {
      by_arg_edges.emplace_back(ra.args_of(r)[k], static_cast<std::uint32_t>(rule_pos.size()));
      rule_pos.emplace_back(static_cast<std::uint32_t>(r), k);
    }
  for (const auto& [p, q] : a.ta.eps.elements())
    eps_edges.emplace_back(static_cast<std::uint32_t>(na.index(p)),
                           static_cast<std::uint32_t>(na.index(q)));
  const auto by_arg = automata_detail::Adjacency::build(na.size(), by_arg_edges);
  const auto eps_a = automata_detail::Adjacency::build(na.size(), eps_edges);

  // Pairs are processed one at a time; a tuple of argument pairs is formed when the last of its
  // pairs is processed, with the pairs processed before it (each tuple once).
  std::vector<std::vector<Id>> done_by_state(na.size());
  std::vector<Id> tuple_pairs, tuple_sets;
  std::vector<std::size_t> pick, limit;
  std::vector<const std::vector<Id>*> choices;
  while (!work.empty()) {
    const Id p = work.back();
    work.pop_back();
    const auto [q, x] = pairs[p];
    done_by_state[q].push_back(p);
    for (const std::uint32_t* e = eps_a.begin(q); e != eps_a.end(q); ++e)
      prod_eps.emplace_back(p, reach(*e, x));
    for (const std::uint32_t* e = by_arg.begin(q); e != by_arg.end(q); ++e) {
      const auto [r, k] = rule_pos[*e];
      const std::uint32_t n = ra.arity(r);
      const std::uint32_t* args = ra.args_of(r);
      // Position k holds p; positions before k hold pairs processed before p, the others any
      // processed pair (p included) of their state.
      choices.assign(n, nullptr);
      limit.assign(n, 0);
      bool empty = false;
      for (std::uint32_t i = 0; i < n && !empty; ++i) {
        if (i == k) continue;
        choices[i] = &done_by_state[args[i]];
        limit[i] = choices[i]->size();
        if (i < k && args[i] == q) --limit[i]; // p is the last one processed
        empty = limit[i] == 0;
      }
      if (empty) continue;
      pick.assign(n, 0);
      tuple_pairs.assign(n, p);
      tuple_sets.assign(n, x);
      for (bool more = true; more;) {
        for (std::uint32_t i = 0; i < n; ++i)
          if (i != k) {
            tuple_pairs[i] = (*choices[i])[pick[i]];
            tuple_sets[i] = pairs[tuple_pairs[i]].second;
          }
        const Id t = engine.cached_target(group_of[r], tuple_sets.data());
        prod.push_back(Prod_rule{r, tuple_pairs, reach(ra.target[r], t)});
        more = false;
        for (std::uint32_t i = n; i-- > 0;) {
          if (i == k) continue;
          if (pick[i] + 1 < limit[i]) {
            ++pick[i];
            more = true;
            break;
          }
          pick[i] = 0;
        }
      }
    }
  }
  // Final pairs: a final state of A with a set that holds no final state of B.
  std::vector<std::uint8_t> fin_b(nb.size() + 1, 0);
  for (const Nat& q : b.fin.elements())
    if (std::size_t i = nb.find(q); i != nb.size()) fin_b[i + 1] = 1;
  auto is_final_set = [&](Id x) {
    for (Id s : engine.sets().members(x))
      if (fin_b[s]) return false;
    return true;
  };
  std::vector<std::uint8_t> fin_a(na.size(), 0);
  for (const Nat& q : a.fin.elements())
    if (std::size_t i = na.find(q); i != na.size()) fin_a[i] = 1;
  automata_detail::Dense_ta t;
  t.n = pairs.size();
  std::vector<std::uint32_t> fin;
  for (Id p = 0; p < pairs.size(); ++p)
    if (fin_a[pairs[p].first] && is_final_set(pairs[p].second)) fin.push_back(p);
  t.rule_args.reserve(prod.size());
  for (const auto& pr : prod) {
    t.rule_args.push_back(automata_detail::distinct_numbers(pr.args));
    t.rule_target.push_back(pr.target);
  }
  t.eps = prod_eps;
  const std::vector<bool> useful = automata_detail::dense_backward(t, fin);

  // Renumbering in the order (state of A, set in lexicographic order).
  std::vector<Id> set_rank(engine.sets().size());
  {
    const std::vector<Id> order = engine.sets().lex_order();
    for (std::size_t i = 0; i < order.size(); ++i)
      set_rank[order[i]] = static_cast<Id>(i);
  }
  std::vector<Id> kept;
  for (Id p = 0; p < pairs.size(); ++p)
    if (useful[p]) kept.push_back(p);
  std::sort(kept.begin(), kept.end(), [&](Id x, Id y) {
    if (pairs[x].first != pairs[y].first) return pairs[x].first < pairs[y].first;
    return set_rank[pairs[x].second] < set_rank[pairs[y].second];
  });
  std::vector<Id> number(pairs.size(), none);
  for (std::size_t i = 0; i < kept.size(); ++i)
    number[kept[i]] = static_cast<Id>(i);
  // A rule whose target is useful has useful (reached) arguments; likewise an epsilon pair.
  std::vector<Ta_rule<Nat, F>> rules;
  for (const auto& pr : prod) {
    if (!useful[pr.target]) continue;
    std::vector<Nat> args;
    args.reserve(pr.args.size());
    for (Id x : pr.args)
      args.emplace_back(number[x]);
    rules.push_back(TA_rule(*ra.sym[pr.rule], std::move(args), Nat(number[pr.target])));
  }
  std::vector<std::pair<Nat, Nat>> eps;
  for (const auto& [p, q] : prod_eps)
    if (useful[q]) eps.emplace_back(Nat(number[p]), Nat(number[q]));
  std::vector<Nat> out_fin;
  for (std::uint32_t p : fin)
    if (useful[p]) out_fin.emplace_back(number[p]);
  return make_reg(FSet<Nat>::from_list(std::move(out_fin)),
                  TA(FSet<Ta_rule<Nat, F>>::from_list(std::move(rules)),
                     FSet<std::pair<Nat, Nat>>::from_list(std::move(eps))));
}

// rr2_difference(A, B): the difference of two automata over pairs of terms.
template <class F>
Reg<Nat, F> rr2_difference(const Reg<Nat, F>& a, const Reg<Nat, F>& b) {
  return reg_difference(a, b);
}

} // namespace quorlin::zep
