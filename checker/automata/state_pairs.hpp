// The pairs of states (p, q) such that some ground term reaches p in one automaton and q in the
// other: rules of the two automata with the same symbol and arity are paired, and epsilon pairs
// of either side are followed.
//
// `Rule_pair_index` holds the indexes one step of the search needs (rules of the first automaton
// by argument state, rules of the second by symbol, arity, position and argument state), so a step
// looks only at rule pairs that can use the new pair. `reachable_state_pairs` runs the whole
// search on dense numbers instead: the product's bottom-up search (`dense::Bottom_up_search`),
// which keeps only the pair states it reaches.
#pragma once

#include "checker/automata/dense/product_search.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/product_index.hpp"
#include "checker/automata/reach.hpp"
#include "checker/automata/ta.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace quorlin::zep {

// constant_rule_pairs(rulesA, rulesB): the pairs (q, p) with c -> q in A and c -> p in B for one
// constant symbol c, ascending, each once.
template <class Q1, class Q2, class F>
std::vector<std::pair<Q1, Q2>> constant_rule_pairs(const FSet<Ta_rule<Q1, F>>& rules_a,
                                                   const FSet<Ta_rule<Q2, F>>& rules_b) {
  std::vector<const Ta_rule<Q2, F>*> consts_b;
  for (const auto& r : rules_b.elements())
    if (r.args.empty()) consts_b.push_back(&r); // ascending by symbol: the set is ordered so
  const Compare<F> cf{};
  std::vector<std::pair<Q1, Q2>> out;
  for (const auto& ra : rules_a.elements()) {
    if (!ra.args.empty()) continue;
    auto lo = std::lower_bound(
        consts_b.begin(), consts_b.end(), ra.sym,
        [&cf](const Ta_rule<Q2, F>* r, const F& f) { return cf(r->sym, f) == Ordera::Lt; });
    for (auto it = lo; it != consts_b.end() && cf((*it)->sym, ra.sym) == Ordera::Eqa; ++it)
      out.emplace_back(ra.target, (*it)->target);
  }
  FSet<std::pair<Q1, Q2>>::sort_unique(out);
  return out;
}

// Indexes of two automata for the successor step of the search over state pairs.
template <class Q1, class Q2, class F>
class Rule_pair_index {
public:
  using Pair = std::pair<Q1, Q2>;

  Rule_pair_index(FSet<Ta_rule<Q1, F>> rules_a, FSet<std::pair<Q1, Q1>> eps_a,
                  FSet<Ta_rule<Q2, F>> rules_b, FSet<std::pair<Q2, Q2>> eps_b)
      : ra_(std::move(rules_a)), ea_(std::move(eps_a)), rb_(std::move(rules_b)),
        eb_(std::move(eps_b)) {
    const auto& bs = rb_.elements();
    const Compare<F> cf{};
    // Symbol runs of B (its rules are ordered by symbol first).
    std::vector<std::uint32_t> run_of_b(bs.size());
    for (std::size_t j = 0; j < bs.size(); ++j) {
      if (j == 0 || cf(bs[j - 1].sym, bs[j].sym) != Ordera::Eqa) run_syms_.push_back(&bs[j].sym);
      run_of_b[j] = static_cast<std::uint32_t>(run_syms_.size() - 1);
    }
    for (std::size_t j = 0; j < bs.size(); ++j)
      for (std::size_t i = 0; i < bs[j].args.size(); ++i)
        b_index_.push_back(B_entry{run_of_b[j], static_cast<std::uint32_t>(bs[j].args.size()),
                                   static_cast<std::uint32_t>(i), &bs[j].args[i],
                                   static_cast<std::uint32_t>(j)});
    std::sort(b_index_.begin(), b_index_.end(),
              [](const B_entry& x, const B_entry& y) { return b_less(x, y); });
    const auto& as = ra_.elements();
    a_run_.assign(as.size(), dense::kNone);
    for (std::size_t k = 0; k < as.size(); ++k) {
      if (as[k].args.empty()) continue;
      auto it =
          std::lower_bound(run_syms_.begin(), run_syms_.end(), &as[k].sym,
                           [&cf](const F* x, const F* y) { return cf(*x, *y) == Ordera::Lt; });
      if (it == run_syms_.end() || cf(**it, as[k].sym) != Ordera::Eqa) continue;
      a_run_[k] = static_cast<std::uint32_t>(it - run_syms_.begin());
      for (std::size_t i = 0; i < as[k].args.size(); ++i)
        a_by_arg_.push_back(
            A_entry{&as[k].args[i], static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(i)});
    }
    std::sort(a_by_arg_.begin(), a_by_arg_.end(), [](const A_entry& x, const A_entry& y) {
      return Compare<Q1>{}(*x.state, *y.state) == Ordera::Lt;
    });
  }

  // The pairs that follow from the newly reached pair x, given the pairs reached before it
  // (`visited.contains`): target pairs of rule pairs that use x at some position and whose other
  // position pairs are all reached, and the epsilon moves of either side. Ascending, each once.
  template <class Visited_set>
  std::vector<Pair> match(const Pair& x, const Visited_set& visited) const {
    const auto& as = ra_.elements();
    const auto& bs = rb_.elements();
    std::vector<Pair> out;
    const Compare<Q1> c1{};
    auto lo = std::lower_bound(
        a_by_arg_.begin(), a_by_arg_.end(), x.first,
        [&c1](const A_entry& e, const Q1& p) { return c1(*e.state, p) == Ordera::Lt; });
    for (auto it = lo; it != a_by_arg_.end() && c1(*it->state, x.first) == Ordera::Eqa; ++it) {
      const Ta_rule<Q1, F>& r1 = as[it->rule];
      B_entry key{a_run_[it->rule], static_cast<std::uint32_t>(r1.args.size()), it->pos, &x.second,
                  0};
      auto blo = std::lower_bound(b_index_.begin(), b_index_.end(), key,
                                  [](const B_entry& e, const B_entry& k) { return b_less(e, k); });
      for (auto bt = blo; bt != b_index_.end() && b_same_key(*bt, key); ++bt) {
        const Ta_rule<Q2, F>& r2 = bs[bt->rule];
        bool all = true;
        for (std::size_t k = 0; k < r1.args.size() && all; ++k) {
          Pair pk(r1.args[k], r2.args[k]);
          all = Compare<Pair>{}(pk, x) == Ordera::Eqa || visited.contains(pk);
        }
        if (all) out.emplace_back(r1.target, r2.target);
      }
    }
    for (const auto& [p, p2] : eps_from(ea_, x.first))
      out.emplace_back(p2, x.second);
    for (const auto& [q, q2] : eps_from(eb_, x.second))
      out.emplace_back(x.first, q2);
    FSet<Pair>::sort_unique(out);
    return out;
  }

private:
  struct A_entry {
    const Q1* state;
    std::uint32_t rule, pos;
  };
  struct B_entry {
    std::uint32_t run, arity, pos;
    const Q2* state;
    std::uint32_t rule;
  };
  static bool b_less(const B_entry& x, const B_entry& y) {
    if (x.run != y.run) return x.run < y.run;
    if (x.arity != y.arity) return x.arity < y.arity;
    if (x.pos != y.pos) return x.pos < y.pos;
    return Compare<Q2>{}(*x.state, *y.state) == Ordera::Lt;
  }
  static bool b_same_key(const B_entry& x, const B_entry& y) {
    return x.run == y.run && x.arity == y.arity && x.pos == y.pos &&
           Compare<Q2>{}(*x.state, *y.state) == Ordera::Eqa;
  }
  // The epsilon pairs (s, t) with first state s (a run of the ordered set).
  template <class Q>
  static std::vector<std::pair<Q, Q>> eps_from(const FSet<std::pair<Q, Q>>& eps, const Q& s) {
    const auto& es = eps.elements();
    const Compare<Q> c{};
    auto lo = std::lower_bound(es.begin(), es.end(), s, [&c](const std::pair<Q, Q>& e, const Q& v) {
      return c(e.first, v) == Ordera::Lt;
    });
    std::vector<std::pair<Q, Q>> out;
    for (auto it = lo; it != es.end() && c(it->first, s) == Ordera::Eqa; ++it)
      out.push_back(*it);
    return out;
  }

  FSet<Ta_rule<Q1, F>> ra_;
  FSet<std::pair<Q1, Q1>> ea_;
  FSet<Ta_rule<Q2, F>> rb_;
  FSet<std::pair<Q2, Q2>> eb_;
  std::vector<const F*> run_syms_;
  std::vector<B_entry> b_index_;
  std::vector<std::uint32_t> a_run_;
  std::vector<A_entry> a_by_arg_;
};

// match_rules(rulesA, epsA, rulesB, epsB, x, visited): one successor step of the search. Builds
// the indexes for this one call; a search that takes many steps should build a
// `Rule_pair_index` once and call its `match`.
template <class Q1, class Q2, class F, class Visited_set>
std::vector<std::pair<Q1, Q2>>
match_rules(const FSet<Ta_rule<Q1, F>>& rules_a, const FSet<std::pair<Q1, Q1>>& eps_a,
            const FSet<Ta_rule<Q2, F>>& rules_b, const FSet<std::pair<Q2, Q2>>& eps_b,
            const std::pair<Q1, Q2>& x, const Visited_set& visited) {
  return Rule_pair_index<Q1, Q2, F>(rules_a, eps_a, rules_b, eps_b).match(x, visited);
}

// reachable_state_pairs(rulesA, epsA, rulesB, epsB): every pair (p, q) such that some ground term
// reaches p in A and q in B. Runs the closure on the dense shapes of A and B (the pair states of
// the accessible part of their product) and lists its pairs in pair order.
template <class Q1, class Q2, class F>
FSet<std::pair<Q1, Q2>>
reachable_state_pairs(const FSet<Ta_rule<Q1, F>>& rules_a, const FSet<std::pair<Q1, Q1>>& eps_a,
                      const FSet<Ta_rule<Q2, F>>& rules_b, const FSet<std::pair<Q2, Q2>>& eps_b) {
  const Keyed_shape<Q1, F> sa = keyed_shape(Ta<Q1, F>{rules_a, eps_a});
  const Keyed_shape<Q2, F> sb = keyed_shape(Ta<Q2, F>{rules_b, eps_b});
  const State_numbering<Q1>& na = sa.states;
  const State_numbering<Q2>& nb = sb.states;
  const dense::Dense_ta& da = sa.ta;
  const dense::Dense_ta& db = sb.ta;
  const automata_detail::Rule_keys keys = automata_detail::equal_symbol_keys(rules_a, rules_b);
  dense::Bottom_up_search search(da, keys.a, db, keys.b, dense::Search_record::marks_only);
  search.run(std::numeric_limits<std::size_t>::max(), nullptr);
  const dense::Pair_states& reached = search.pairs();
  std::vector<std::uint64_t> order(reached.size());
  for (std::uint32_t x = 0; x < reached.size(); ++x)
    order[x] =
        static_cast<std::uint64_t>(reached.halves(x).first) * nb.size() + reached.halves(x).second;
  std::sort(order.begin(), order.end()); // ascends with the pair order
  std::vector<std::pair<Q1, Q2>> out;
  out.reserve(order.size());
  for (std::uint64_t k : order)
    out.emplace_back(na.state(k / nb.size()), nb.state(k % nb.size()));
  return FSet<std::pair<Q1, Q2>>::from_sorted_unique(std::move(out));
}

template <class Q1, class Q2, class F>
FSet<std::pair<Q1, Q2>>
delta_pairs(const FSet<Ta_rule<Q1, F>>& rules_a, const FSet<std::pair<Q1, Q1>>& eps_a,
            const FSet<Ta_rule<Q2, F>>& rules_b, const FSet<std::pair<Q2, Q2>>& eps_b) {
  return reachable_state_pairs(rules_a, eps_a, rules_b, eps_b);
}

} // namespace quorlin::zep
