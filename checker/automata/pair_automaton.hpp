// The pair-automaton builder: from the two automata (a, b) of a ground tree transducer, which share
// one numbering of states, the automaton over pairs of terms that runs a on the first term and b
// on the second and accepts when both runs end in the same state.
//
// Every rule of a is paired with every rule of b (their arities need not agree), so the rule set
// is quadratic by nature; the rules are produced block by block in the order of the result set.
#pragma once

#include "checker/automata/combine.hpp"
#include "checker/automata/rule_builders.hpp"
#include "checker/automata/rule_relabel.hpp"
#include "checker/automata/ta.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace quorlin::zep {

template <class Q, class F>
using Pair_reg = Reg<Opt_pair_state<Q>, Pair_sym<F>>;
template <class Q, class F>
using Pair_ta = Ta<Opt_pair_state<Q>, Pair_sym<F>>;

namespace automata_detail {

// The rules of the pair automaton in ascending order, without a sort of the whole set: the
// right-track rules of b come first (absent first symbol), then, for each symbol f of a, the
// left-track rules of f and the paired rules of f with each symbol g of b. Each relabelling keeps
// the order of its rule set, so only the blocks of paired rules with one (f, g) need sorting,
// and then only by their argument lists and targets.
template <class Q, class F>
std::vector<Ta_rule<Opt_pair_state<Q>, Pair_sym<F>>> ordered_pair_rules(const Ta<Q, F>& a,
                                                                        const Ta<Q, F>& b) {
  using R = Ta_rule<Opt_pair_state<Q>, Pair_sym<F>>;
  const auto& as = a.rules.elements();
  const auto& bs = b.rules.elements();
  const Compare<F> cf{};
  const Compare<Q> cq{};
  std::vector<R> out;
  out.reserve(as.size() + bs.size() + as.size() * bs.size());
  for (const auto& r : bs)
    out.push_back(right_track_rule(r));
  // Symbol runs [begin, end) of a rule list ordered by symbol first.
  auto runs = [&cf](const std::vector<Ta_rule<Q, F>>& rs) {
    std::vector<std::pair<std::size_t, std::size_t>> out_runs;
    for (std::size_t i = 0; i < rs.size();) {
      std::size_t j = i + 1;
      while (j < rs.size() && cf(rs[i].sym, rs[j].sym) == Ordera::Eqa)
        ++j;
      out_runs.emplace_back(i, j);
      i = j;
    }
    return out_runs;
  };
  // The order of pair_rule(x) against pair_rule(y) within one block of equal symbols.
  auto opt_cmp = [&cq](const std::vector<Q>& xs, std::size_t i, const std::vector<Q>& ys) {
    const bool hx = i < xs.size(), hy = i < ys.size();
    if (!hx || !hy) return hx == hy ? Ordera::Eqa : (hx ? Ordera::Gt : Ordera::Lt);
    return cq(xs[i], ys[i]);
  };
  auto block_less = [&](const std::pair<std::size_t, std::size_t>& x,
                        const std::pair<std::size_t, std::size_t>& y) {
    const auto& qa = as[x.first].args;
    const auto& pa = bs[x.second].args;
    const auto& qb = as[y.first].args;
    const auto& pb = bs[y.second].args;
    const std::size_t nx = std::max(qa.size(), pa.size()), ny = std::max(qb.size(), pb.size());
    for (std::size_t i = 0; i < nx && i < ny; ++i) {
      Ordera c = opt_cmp(qa, i, qb);
      if (c == Ordera::Eqa) c = opt_cmp(pa, i, pb);
      if (c != Ordera::Eqa) return c == Ordera::Lt;
    }
    if (nx != ny) return nx < ny;
    Ordera c = cq(as[x.first].target, as[y.first].target);
    if (c == Ordera::Eqa) c = cq(bs[x.second].target, bs[y.second].target);
    return c == Ordera::Lt;
  };
  const auto runs_b = runs(bs);
  std::vector<std::pair<std::size_t, std::size_t>> block;
  for (const auto& [fa, fe] : runs(as)) {
    for (std::size_t i = fa; i < fe; ++i)
      out.push_back(left_track_rule(as[i]));
    for (const auto& [gb, ge] : runs_b) {
      block.clear();
      for (std::size_t i = fa; i < fe; ++i)
        for (std::size_t j = gb; j < ge; ++j)
          block.emplace_back(i, j);
      std::sort(block.begin(), block.end(), block_less);
      for (const auto& [i, j] : block)
        out.push_back(pair_rule(as[i], bs[j]));
    }
  }
  return out;
}

} // namespace automata_detail

// The worker: the rules and epsilon pairs of the pair automaton of a and b, no final states.
template <class Q, class F>
Pair_ta<Q, F> pair_ta(const Ta<Q, F>& a, const Ta<Q, F>& b) {
  using S = Opt_pair_state<Q>;
  using R = Ta_rule<S, Pair_sym<F>>;
  const FSet<Q> sa = ta_states(a);
  const FSet<Q> sb = ta_states(b);
  std::vector<std::pair<S, S>> eps;
  for (const auto& e : a.eps.elements()) {
    eps.push_back(product_eps_left_just(e, Opt<Q>()));
    for (const Q& y : sb.elements())
      eps.push_back(product_eps_left_just(e, Opt<Q>(y)));
  }
  for (const auto& e : b.eps.elements()) {
    eps.push_back(swap_state_pairs(product_eps_left_just(e, Opt<Q>())));
    for (const Q& x : sa.elements())
      eps.push_back(swap_state_pairs(product_eps_left_just(e, Opt<Q>(x))));
  }
  return Pair_ta<Q, F>{FSet<R>::from_sorted_unique(automata_detail::ordered_pair_rules(a, b)),
                       FSet<std::pair<S, S>>::from_list(std::move(eps))};
}

// build_ta_from_images((a, b)): the pair automaton with the final states (Just q, Just q) for every
// state q of a or b.
template <class Q, class F>
Pair_reg<Q, F> build_ta_from_images(const std::pair<Ta<Q, F>, Ta<Q, F>>& gtt) {
  const auto& [a, b] = gtt;
  std::vector<Opt_pair_state<Q>> fin;
  const FSet<Q> states = sup_set(ta_states(a), ta_states(b));
  for (const Q& q : states.elements())
    fin.emplace_back(Opt<Q>(q), Opt<Q>(q));
  return Pair_reg<Q, F>{FSet<Opt_pair_state<Q>>::from_sorted_unique(std::move(fin)), pair_ta(a, b)};
}
// The same as two results: the final states and the automaton.
template <class Q, class F>
std::pair<FSet<Opt_pair_state<Q>>, Pair_ta<Q, F>>
build_ta_from_images_parts(const std::pair<Ta<Q, F>, Ta<Q, F>>& gtt) {
  Pair_reg<Q, F> r = build_ta_from_images(gtt);
  return {r.fin, r.ta};
}

} // namespace quorlin::zep
