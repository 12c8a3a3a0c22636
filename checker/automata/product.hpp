// Product of two regular sets: an automaton over pairs of states that runs both operands side by
// side and accepts the terms both accept.
//
// Rules are paired through an index of the second operand's rules by symbol and arity, so only
// pairs that combine are ever formed. `product_reg_step` trims the product (bottom-up reachable,
// then productive states) and renumbers it in the order of the pair states; it works on dense
// pair numbers throughout and builds pair values only for `product_states_ta`, which returns the
// raw product.
#pragma once

#include "base/stats.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/combine.hpp"
#include "checker/automata/dense/convert.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/product_search.hpp"
#include "checker/automata/dense/reach.hpp"
#include "checker/automata/dense/trim.hpp"
#include "checker/automata/keyed_shape.hpp"
#include "checker/automata/product_index.hpp"
#include "checker/automata/reach.hpp"
#include "checker/automata/ta.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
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

namespace automata_detail {

// Which pairs product_reg_step_dense enters. `co_reachable_marked`: the pairs from which a final
// pair is reached are marked top-down, alternating with the bottom-up search, which enters no
// other pair once the marking has ended (production). `all_reached`: every pair reached
// bottom-up is built, then trimmed: the reference that tests hold the marking to. The result is
// the same either way (the rules that use only marked pairs are exactly those the productive
// trimming keeps).
enum class Product_pairs : std::uint8_t { all_reached, co_reachable_marked };

// product_reg_step on dense numbers. Under `co_reachable_marked` the two searches take turns of
// `slice` units of work each (the bottom-up search first when `bottom_up_first`): whichever ends
// first bounds the other, as each alone can meet quadratically many pairs where the other meets
// few.
template <class QA, class QB, class F>
Reg<Nat, F> product_reg_step_dense(const Reg<QA, F>& a, const Reg<QB, F>& b, Product_pairs pairs,
                                   std::size_t slice = 1024, bool bottom_up_first = true) {
  stats::Scope scope("automata.product_reg_step");
  const Keyed_shape<QA, F> sa = keyed_shape(a.ta);
  const Keyed_shape<QB, F> sb = keyed_shape(b.ta);
  const State_numbering<QA>& na = sa.states;
  const State_numbering<QB>& nb = sb.states;
  const dense::Dense_ta& da = sa.ta;
  const dense::Dense_ta& db = sb.ta;
  const Rule_keys keys = equal_symbol_keys(a.ta.rules, b.ta.rules);
  std::vector<bool> fin_a(na.size(), false), fin_b(nb.size(), false);
  std::vector<std::uint32_t> fa, fb;
  for (const QA& p : a.fin.elements())
    if (std::size_t i = na.find(p); i != na.size()) {
      fin_a[i] = true;
      fa.push_back(static_cast<std::uint32_t>(i));
    }
  for (const QB& q : b.fin.elements())
    if (std::size_t j = nb.find(q); j != nb.size()) {
      fin_b[j] = true;
      fb.push_back(static_cast<std::uint32_t>(j));
    }
  dense::Bottom_up_search search(da, keys.a, db, keys.b, dense::Search_record::candidates);
  if (pairs == Product_pairs::co_reachable_marked) {
    // The two searches alternate until the bottom-up one ends; once the marking has ended the
    // bottom-up search enters marked pairs only.
    using Match = dense::Equal_keys<dense::Dense_ta, dense::Dense_ta>;
    const dense::Keyed_rules ka(da.states(), da.targets(), keys.a, keys.count);
    const dense::Keyed_rules kb(db.states(), db.targets(), keys.b, keys.count);
    const Match match(da, ka, db, kb);
    const dense::Lists back_a = epsilon_back(da.states(), da.eps());
    const dense::Lists back_b = epsilon_back(db.states(), db.eps());
    charge_work(da.eps().size() + db.eps().size() + fa.size() * fb.size());
    dense::Product_search<Match> marking(match, na.size(), nb.size(), &back_a, &back_b,
                                         dense::Search_record::marks_only);
    for (std::uint32_t i : fa)
      for (std::uint32_t j : fb)
        marking.start(i, j);
    bool marked = false, up_turn = bottom_up_first;
    for (bool up_done = false; !up_done; up_turn = !up_turn) {
      if (up_turn || marked)
        up_done = search.run(slice, marked ? &marking.pairs() : nullptr);
      else
        marked = marking.run(slice);
    }
    stats::intermediate("automata.product.co_reachable_pairs", marking.count(), marking.count());
  } else {
    search.run(std::numeric_limits<std::size_t>::max(), nullptr);
  }
  dense::Product_candidates found = std::move(search).take();
  stats::intermediate("automata.product_reg_step", found.pairs.size(), found.cands.size());
  const std::size_t n = found.pairs.size();
  // Final pairs among the reached pairs, and the pairs' order.
  std::vector<std::uint32_t> fin;
  std::vector<std::uint64_t> order(n);
  for (std::uint32_t x = 0; x < n; ++x) {
    const auto [i, j] = found.pairs.halves(x);
    if (fin_a[i] && fin_b[j]) fin.push_back(x);
    order[x] = static_cast<std::uint64_t>(i) * nb.size() + j;
  }
  // The accessible product's shape on pair numbers: the candidates as they were recorded. Every
  // state was reached and every candidate fired, so its productive part is its trim.
  dense::Dense_ta rec = dense::candidate_shape(found);
  rec.set_eps(std::move(found.eps));
  rec.set_finals(std::move(fin));
  const dense::Trim_marks useful =
      dense::trim_marks(rec, {.passes = dense::Trim_options::Passes::useful});
  const dense::Kept kept = dense::keep(std::move(rec), useful, dense::Order::by_key(order));
  scope.size(kept.ta.states(), kept.ta.rule_count());
  return dense::reg_of_dense<F>(kept.ta, [&](std::uint32_t k) -> const F& {
    return b.ta.rules.elements()[found.cands[kept.rule_of[k]].rb].sym;
  });
}

} // namespace automata_detail

// product_reg_step(A, B): the product, trimmed to the states that are reached bottom-up and from
// which a final pair is reached, renumbered 0 .. n-1 in the order of the pair states (A's state
// first). Final pairs that are not states of the trimmed product are dropped. The pairs from which
// a final pair is reached are marked top-down alongside the bottom-up search, which enters no
// other once the marking has ended.
template <class QA, class QB, class F>
Reg<Nat, F> product_reg_step(const Reg<QA, F>& a, const Reg<QB, F>& b) {
  return automata_detail::product_reg_step_dense(
      a, b, automata_detail::Product_pairs::co_reachable_marked);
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
