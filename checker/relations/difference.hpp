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
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/product.hpp"
#include "checker/relations/subset.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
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

namespace difference_detail {

// The search of the product of A with the subset construction of B's completion: pairs (state
// of A, set of B's states) that some term reaches in both, numbered in the order reached. A set's
// successors are computed only for the tuples that a rule of A asks for.
template <class F>
class Product_search {
public:
  Product_search(const Reg<Nat, F>& a, const Reg<Nat, F>& b)
      : na(number_states(a.ta)), nb(number_states(b.ta)),
        ra(automata_detail::dense_rules(a.ta.rules, na)),
        engine(completion(ra, b.ta.rules, b.ta.eps, nb)), group_of_(ra.size()) {
    for (std::size_t r = 0; r < ra.size(); ++r)
      group_of_[r] = engine.automaton().find(*ra.sym[r], ra.arity(r));
    // A's rules by argument state (rule, position), and A's epsilon pairs by first state.
    for (std::size_t r = 0; r < ra.size(); ++r)
      for (std::uint32_t k = 0; k < ra.arity(r); ++k)
        rule_pos_.emplace_back(static_cast<std::uint32_t>(r), k);
    by_arg_ = dense::Lists::build(na.size(), [this](const auto& add) {
      for (std::uint32_t i = 0; i < rule_pos_.size(); ++i)
        add(ra.args_of(rule_pos_[i].first)[rule_pos_[i].second], i);
    });
    eps_a_ = dense::Lists::build(na.size(), [&](const auto& add) {
      for (const auto& [p, q] : a.ta.eps.elements())
        add(static_cast<std::uint32_t>(na.index(p)), static_cast<std::uint32_t>(na.index(q)));
    });
  }

  // Makes `run` give up once the tuples formed, the pairs found and the subset construction's
  // work together pass `limit` (a search `fresh` stops at the same step is not given up).
  void limit_work(std::uint64_t limit) noexcept { limit_ = limit; }
  // Whether `run` gave up for its limit.
  bool over_limit() const noexcept { return over_; }

  // Runs the search: rule(r, argument pairs, arity, target pair) for every product rule of A's
  // rule r, eps(p, q) for every epsilon pair between pairs; fresh(p) for every new pair, which
  // stops the search when it returns true. Returns whether it was stopped.
  template <class Rule_fn, class Eps_fn, class Fresh_fn>
  bool run(const Rule_fn& rule, const Eps_fn& eps, const Fresh_fn& fresh) {
    bool stop = false;
    auto reach = [&](Id q, Id x) {
      // Most pairs a tuple reaches are known: a lookup, and an insertion only for a new one.
      if (const Id known = pairs.find(q, x); known != dense::kNone) return known;
      const Id id = pairs.insert(q, x).first;
      work_.push_back(id);
      stop = stop || fresh(id);
      if (!stop && tuples_ + pairs.size() + engine.work() > limit_) stop = over_ = true;
      return id;
    };
    for (std::size_t r = 0; r < ra.size() && !stop; ++r)
      if (ra.arity(r) == 0) {
        // The universal rule makes every target nonempty.
        const Id x = engine.cached_target(group_of_[r], nullptr);
        const Id t = reach(ra.target[r], x);
        rule(static_cast<std::uint32_t>(r), nullptr, 0, t);
      }
    // Pairs are processed one at a time; a tuple of argument pairs is formed when the last of its
    // pairs is processed, with the pairs processed before it (each tuple once).
    std::vector<std::vector<Id>> done_by_state(na.size());
    std::vector<Id> tuple_pairs, tuple_sets;
    std::vector<std::size_t> pick, limit;
    std::vector<const std::vector<Id>*> choices;
    while (!work_.empty() && !stop) {
      const Id p = work_.back();
      work_.pop_back();
      const auto [q, x] = pairs.pair(p);
      done_by_state[q].push_back(p);
      for (const std::uint32_t* e = eps_a_.first(q); e != eps_a_.last(q); ++e)
        eps(p, reach(*e, x));
      for (const std::uint32_t* e = by_arg_.first(q); e != by_arg_.last(q) && !stop; ++e) {
        const auto [r, k] = rule_pos_[*e];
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
        for (bool more = true; more && !stop;) {
          for (std::uint32_t i = 0; i < n; ++i)
            if (i != k) {
              tuple_pairs[i] = (*choices[i])[pick[i]];
              tuple_sets[i] = pairs.pair(tuple_pairs[i]).second;
            }
          const Id t = engine.cached_target(group_of_[r], tuple_sets.data());
          const Id target = reach(ra.target[r], t);
          rule(r, tuple_pairs.data(), n, target);
          if (++tuples_ + pairs.size() + engine.work() > limit_ && !stop) stop = over_ = true;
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
    return stop;
  }

  const State_numbering<Nat> na;
  const State_numbering<Nat> nb;
  const automata_detail::Dense_rules<F> ra;
  subset_detail::Subset_engine<F> engine;
  dense::Pair_ids pairs; // (state of A, set), numbered in the order reached

private:
  std::vector<std::size_t> group_of_;
  std::vector<Id> work_;
  std::uint64_t limit_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t tuples_ = 0;
  bool over_ = false;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rule_pos_; // (rule of A, position)
  dense::Lists by_arg_, eps_a_;
};

// The marks of B's final states among the numbers of the completion (0 is the universal state).
template <class F>
std::vector<std::uint8_t> completion_finals(const Reg<Nat, F>& b, const State_numbering<Nat>& nb) {
  std::vector<std::uint8_t> fin_b(nb.size() + 1, 0);
  for (const Nat& q : b.fin.elements())
    if (std::size_t i = nb.find(q); i != nb.size()) fin_b[i + 1] = 1;
  return fin_b;
}

// The marks of A's final states among A's numbers.
template <class F>
std::vector<std::uint8_t> state_finals(const Reg<Nat, F>& a, const State_numbering<Nat>& na) {
  std::vector<std::uint8_t> fin_a(na.size(), 0);
  for (const Nat& q : a.fin.elements())
    if (std::size_t i = na.find(q); i != na.size()) fin_a[i] = 1;
  return fin_a;
}

} // namespace difference_detail

namespace difference_detail {

// The rules of the product that the search found, flat: rule k combines A's rule rule[k] with
// the argument pairs args[arg_begin[k] ..] and has the target pair target[k].
struct Product_rules {
  std::vector<std::uint32_t> rule;
  std::vector<std::size_t> arg_begin{0};
  std::vector<Id> args;
  std::vector<Id> target;
  std::vector<std::pair<Id, Id>> eps;

  std::size_t size() const noexcept { return rule.size(); }
};

// The pairs from which one of `fin` is reached: through rules from target to arguments, and
// through epsilon pairs backwards.
inline std::vector<std::uint8_t> useful_pairs(std::size_t n, const Product_rules& p,
                                              const std::vector<std::uint32_t>& fin) {
  const dense::Lists down = dense::Lists::build(n, [&p](const auto& add) {
    for (std::size_t k = 0; k < p.size(); ++k)
      for (std::size_t i = p.arg_begin[k]; i < p.arg_begin[k + 1]; ++i)
        add(p.target[k], p.args[i]);
    for (const auto& [from, to] : p.eps)
      add(to, from);
  });
  std::vector<std::uint8_t> seen(n, 0);
  std::vector<std::uint32_t> work;
  auto visit = [&](std::uint32_t q) {
    if (!seen[q]) {
      seen[q] = 1;
      work.push_back(q);
    }
  };
  for (std::uint32_t f : fin)
    visit(f);
  while (!work.empty()) {
    const std::uint32_t q = work.back();
    work.pop_back();
    for (const std::uint32_t* x = down.first(q); x != down.last(q); ++x)
      visit(*x);
  }
  return seen;
}

// The useful pairs' numbers in the order (state of A, set in lexicographic order); `none` for
// the others.
template <class F>
std::vector<Id> difference_numbers(const Product_search<F>& search,
                                   const std::vector<std::uint8_t>& useful) {
  const auto& pairs = search.pairs;
  std::vector<Id> set_rank(search.engine.sets().size());
  const std::vector<Id> order = search.engine.sets().lex_order();
  for (std::size_t i = 0; i < order.size(); ++i)
    set_rank[order[i]] = static_cast<Id>(i);
  std::vector<Id> kept;
  for (Id p = 0; p < pairs.size(); ++p)
    if (useful[p]) kept.push_back(p);
  std::sort(kept.begin(), kept.end(), [&](Id x, Id y) {
    const auto& px = pairs.pair(x);
    const auto& py = pairs.pair(y);
    if (px.first != py.first) return px.first < py.first;
    return set_rank[px.second] < set_rank[py.second];
  });
  std::vector<Id> number(pairs.size(), none);
  for (std::size_t i = 0; i < kept.size(); ++i)
    number[kept[i]] = static_cast<Id>(i);
  return number;
}

// The useful rules as values, in rule order. They come out in rule order without comparing
// symbols: A's rules are ordered by symbol first, so the first rule of A with a rule's symbol
// ranks its symbol; then arguments and target by their new numbers. No two product rules are
// equal (A's rule and the argument pairs determine a product rule, and distinct A rules with one
// symbol differ in an argument state or the target, which the pairs keep).
template <class F>
std::vector<Ta_rule<Nat, F>>
difference_rules(const automata_detail::Dense_rules<F>& ra, const Product_rules& prod,
                 const std::vector<std::uint8_t>& useful, const std::vector<Id>& number) {
  std::vector<std::uint32_t> sym_rank(ra.size());
  const Compare<F> cf{};
  for (std::size_t r = 0; r < ra.size(); ++r)
    sym_rank[r] = r > 0 && cf(*ra.sym[r - 1], *ra.sym[r]) == Ordera::Eqa
                      ? sym_rank[r - 1]
                      : static_cast<std::uint32_t>(r);
  // A rule whose target is useful has useful (reached) arguments; likewise an epsilon pair.
  std::vector<std::size_t> out_order;
  for (std::size_t k = 0; k < prod.size(); ++k)
    if (useful[prod.target[k]]) out_order.push_back(k);
  std::sort(out_order.begin(), out_order.end(), [&](std::size_t x, std::size_t y) {
    if (sym_rank[prod.rule[x]] != sym_rank[prod.rule[y]])
      return sym_rank[prod.rule[x]] < sym_rank[prod.rule[y]];
    const std::size_t nx = prod.arg_begin[x + 1] - prod.arg_begin[x];
    const std::size_t ny = prod.arg_begin[y + 1] - prod.arg_begin[y];
    for (std::size_t i = 0; i < nx && i < ny; ++i) {
      const Id ax = number[prod.args[prod.arg_begin[x] + i]];
      const Id ay = number[prod.args[prod.arg_begin[y] + i]];
      if (ax != ay) return ax < ay;
    }
    if (nx != ny) return nx < ny;
    return number[prod.target[x]] < number[prod.target[y]];
  });
  std::vector<Ta_rule<Nat, F>> rules;
  rules.reserve(out_order.size());
  for (std::size_t k : out_order) {
    std::vector<Nat> args;
    args.reserve(prod.arg_begin[k + 1] - prod.arg_begin[k]);
    for (std::size_t i = prod.arg_begin[k]; i < prod.arg_begin[k + 1]; ++i)
      args.emplace_back(number[prod.args[i]]);
    rules.push_back(
        Ta_rule<Nat, F>{*ra.sym[prod.rule[k]], std::move(args), Nat(number[prod.target[k]])});
  }
  return rules;
}

} // namespace difference_detail

// reg_difference(A, B): accepts what A accepts and B does not; states 0 .. n-1 numbered in the
// order of the pairs (state of A, state set of B's completion), sets compared by their ascending
// element lists. Epsilon pairs of A reappear between the pairs that survive.
template <class F>
Reg<Nat, F> reg_difference(const Reg<Nat, F>& a, const Reg<Nat, F>& b) {
  using difference_detail::Id;
  difference_detail::Product_search<F> search(a, b);
  const auto& pairs = search.pairs;
  difference_detail::Product_rules prod;
  search.run(
      [&](std::uint32_t r, const Id* args, std::uint32_t n, Id target) {
        prod.rule.push_back(r);
        prod.args.insert(prod.args.end(), args, args + n);
        prod.arg_begin.push_back(prod.args.size());
        prod.target.push_back(target);
      },
      [&](Id p, Id q) { prod.eps.emplace_back(p, q); }, [](Id) { return false; });

  // Final pairs: a final state of A with a set that holds no final state of B.
  const std::vector<std::uint8_t> fin_b = difference_detail::completion_finals(b, search.nb);
  auto is_final_set = [&](Id x) {
    for (Id s : search.engine.sets().members(x))
      if (fin_b[s]) return false;
    return true;
  };
  const std::vector<std::uint8_t> fin_a = difference_detail::state_finals(a, search.na);
  std::vector<std::uint32_t> fin;
  for (Id p = 0; p < pairs.size(); ++p)
    if (fin_a[pairs.pair(p).first] && is_final_set(pairs.pair(p).second)) fin.push_back(p);
  const std::vector<std::uint8_t> useful = difference_detail::useful_pairs(pairs.size(), prod, fin);
  const std::vector<Id> number = difference_detail::difference_numbers(search, useful);
  std::vector<Ta_rule<Nat, F>> rules =
      difference_detail::difference_rules(search.ra, prod, useful, number);
  std::vector<std::pair<Nat, Nat>> eps;
  for (const auto& [p, q] : prod.eps)
    if (useful[q]) eps.emplace_back(Nat(number[p]), Nat(number[q]));
  std::vector<Nat> out_fin;
  for (std::uint32_t p : fin)
    if (useful[p]) out_fin.emplace_back(number[p]);
  return make_reg(FSet<Nat>::from_list(std::move(out_fin)),
                  TA(FSet<Ta_rule<Nat, F>>::from_sorted_unique(std::move(rules)),
                     FSet<std::pair<Nat, Nat>>::from_list(std::move(eps))));
}

// reg_difference_empty(A, B): whether A accepts nothing that B rejects, that is whether
// reg_difference(A, B) is empty. The same search, without its rules, stops at the first pair of
// a final state of A and a set without a final state of B: every pair it finds is reached by a
// term, so such a pair is a term of the difference. Only a search that finds none runs to the
// end. `reg_difference_empty_within` gives up (absent) once the search's work passes `limit`
// (see `limit_work`): a caller with another way to answer bounds what this one may cost.
template <class F>
std::optional<bool> reg_difference_empty_within(const Reg<Nat, F>& a, const Reg<Nat, F>& b,
                                                std::uint64_t limit) {
  using difference_detail::Id;
  if (a.fin.empty()) return true;
  difference_detail::Product_search<F> search(a, b);
  search.limit_work(limit);
  const std::vector<std::uint8_t> fin_a = difference_detail::state_finals(a, search.na);
  const std::vector<std::uint8_t> fin_b = difference_detail::completion_finals(b, search.nb);
  std::vector<std::uint8_t> rejecting; // per set: 0 unknown, 1 holds a final state of B, 2 not
  auto fresh = [&](Id p) {
    const auto [q, x] = search.pairs.pair(p);
    if (!fin_a[q]) return false;
    if (rejecting.size() <= x) rejecting.resize(x + 1, 0);
    if (rejecting[x] == 0) {
      rejecting[x] = 2;
      for (Id s : search.engine.sets().members(x))
        if (fin_b[s]) {
          rejecting[x] = 1;
          break;
        }
    }
    return rejecting[x] == 2;
  };
  const bool witnessed =
      search.run([](std::uint32_t, const Id*, std::uint32_t, Id) {}, [](Id, Id) {}, fresh);
  if (search.over_limit()) return std::nullopt;
  return !witnessed;
}

template <class F>
bool reg_difference_empty(const Reg<Nat, F>& a, const Reg<Nat, F>& b) {
  return *reg_difference_empty_within(a, b, std::numeric_limits<std::uint64_t>::max());
}

// rr2_difference_empty(A, B): whether the difference of two automata over pairs of terms is
// empty; either may carry epsilon pairs.
template <class F>
bool rr2_difference_empty(const Reg<Nat, F>& a, const Reg<Nat, F>& b) {
  return reg_difference_empty(a, b);
}
// The same, giving up (absent) once the search's work passes `limit` (see `limit_work`).
template <class F>
std::optional<bool> rr2_difference_empty_within(const Reg<Nat, F>& a, const Reg<Nat, F>& b,
                                                std::uint64_t limit) {
  return reg_difference_empty_within(a, b, limit);
}

// rr2_difference(A, B): the difference of two automata over pairs of terms.
template <class F>
Reg<Nat, F> rr2_difference(const Reg<Nat, F>& a, const Reg<Nat, F>& b) {
  return reg_difference(a, b);
}

} // namespace quorlin::zep
