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
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/reach.hpp"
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

// A rule set over dense state numbers; symbols stay in the rule set they come from.
template <class F>
struct Dense_rules {
  std::vector<const F*> sym;
  std::vector<std::uint32_t> arg_begin{0}; // the arguments of rule r: args[arg_begin[r] ..]
  std::vector<std::uint32_t> args;
  std::vector<std::uint32_t> target;

  std::size_t size() const noexcept { return target.size(); }
  std::uint32_t arity(std::size_t r) const { return arg_begin[r + 1] - arg_begin[r]; }
  const std::uint32_t* args_of(std::size_t r) const { return args.data() + arg_begin[r]; }
};

template <class Q, class F>
Dense_rules<F> dense_rules(const FSet<Ta_rule<Q, F>>& rules, const State_numbering<Q>& num) {
  Dense_rules<F> d;
  for (const auto& r : rules.elements()) {
    d.sym.push_back(&r.sym);
    for (const Q& q : r.args)
      d.args.push_back(static_cast<std::uint32_t>(num.index(q)));
    d.arg_begin.push_back(static_cast<std::uint32_t>(d.args.size()));
    d.target.push_back(static_cast<std::uint32_t>(num.index(r.target)));
  }
  return d;
}

template <class Q>
std::vector<std::pair<std::uint32_t, std::uint32_t>> dense_pairs(const FSet<std::pair<Q, Q>>& eps,
                                                                 const State_numbering<Q>& num) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  out.reserve(eps.size());
  for (const auto& e : eps.elements())
    out.emplace_back(static_cast<std::uint32_t>(num.index(e.first)),
                     static_cast<std::uint32_t>(num.index(e.second)));
  return out;
}

// Numbers of pairs of states, by key i * width + j: a direct table when the pair space is small,
// an open-addressing hash table otherwise (one probe sequence in a flat array, no node per
// pair: a node-based map paid an allocation per pair and a chain of cache misses per lookup).
// A caller that only asks whether a pair is known (`numbered` false) gets one bit per pair
// when the pair space allows: the set then stays small enough for the caches, and the numbers
// it answers are meaningless (`none` or not is all that counts).
class Pair_numbers {
public:
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::uint64_t table_limit = std::uint64_t{1} << 24;
  static constexpr std::uint64_t bit_limit = std::uint64_t{1} << 29;

  // A caller that expects to meet few of the pairs sets `dense_limit`: a space above it gets
  // the hash table, whose memory follows the pairs met instead of the space.
  explicit Pair_numbers(std::uint64_t space, bool numbered = true,
                        std::uint64_t dense_limit = std::numeric_limits<std::uint64_t>::max())
      : mode_(!numbered && space <= std::min(bit_limit, dense_limit) ? Mode::bits
              : space <= std::min(table_limit, dense_limit)          ? Mode::table
                                                                     : Mode::hash) {
    if (mode_ == Mode::bits)
      bits_.assign(static_cast<std::size_t>((space + 63) / 64), 0);
    else if (mode_ == Mode::table)
      table_.assign(static_cast<std::size_t>(space), none);
    else
      rehash(std::size_t{1} << 16);
  }

  std::uint32_t find(std::uint64_t key) const {
    if (mode_ == Mode::bits) return (bits_[key / 64] >> (key % 64)) & 1 ? 0 : none;
    if (mode_ == Mode::table) return table_[static_cast<std::size_t>(key)];
    for (std::size_t h = slot(key);; h = (h + 1) & mask_) {
      if (slots_[h].id == none) return none;
      if (slots_[h].key == key) return slots_[h].id;
    }
  }
  // Gives `key` the number `next` unless it has one; returns its number and whether it is new.
  std::pair<std::uint32_t, bool> insert(std::uint64_t key, std::uint32_t next) {
    if (mode_ == Mode::bits) {
      std::uint64_t& word = bits_[key / 64];
      const std::uint64_t bit = std::uint64_t{1} << (key % 64);
      if (word & bit) return {0, false};
      word |= bit;
      return {next, true};
    }
    if (mode_ == Mode::table) {
      std::uint32_t& id = table_[static_cast<std::size_t>(key)];
      if (id != none) return {id, false};
      id = next;
      return {next, true};
    }
    if (2 * (used_ + 1) > slots_.size()) rehash(2 * slots_.size());
    std::size_t h = slot(key);
    for (; slots_[h].id != none; h = (h + 1) & mask_)
      if (slots_[h].key == key) return {slots_[h].id, false};
    slots_[h] = Slot{key, next};
    ++used_;
    return {next, true};
  }

private:
  struct Slot {
    std::uint64_t key;
    std::uint32_t id;
  };
  std::size_t slot(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  void rehash(std::size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{0, none});
    mask_ = size - 1;
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(size));
    for (const Slot& s : old)
      if (s.id != none) {
        std::size_t h = slot(s.key);
        while (slots_[h].id != none)
          h = (h + 1) & mask_;
        slots_[h] = s;
      }
  }

  enum class Mode { bits, table, hash };
  Mode mode_;
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint32_t> table_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0, mask_ = 0;
  unsigned shift_ = 64;
};

// The accessible part of the product of two dense automata, built from the pairs reached
// bottom-up only: rule pairs are looked up through an index of B's rules by symbol, arity,
// argument position and argument state, when a pair at that position is newly reached.
template <class F>
struct Accessible_product {
  std::vector<std::uint64_t> keys;                            // pair number -> i * width + j
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rules; // (rule of A, rule of B)
  std::vector<std::pair<std::uint32_t, std::uint32_t>> eps;   // pair numbers
  Pair_numbers ids{0};
  std::uint64_t width = 0;

  static constexpr std::uint32_t none = Pair_numbers::none;

  std::uint32_t find(std::uint32_t i, std::uint32_t j) const {
    return ids.find(static_cast<std::uint64_t>(i) * width + j);
  }
  // The number of the pair, and whether it is new.
  std::pair<std::uint32_t, bool> insert(std::uint32_t i, std::uint32_t j) {
    const std::uint64_t key = static_cast<std::uint64_t>(i) * width + j;
    auto r = ids.insert(key, static_cast<std::uint32_t>(keys.size()));
    if (r.second) keys.push_back(key);
    return r;
  }
};

// Whether `accessible_product` lists the product's rules and epsilon pairs, or only its pairs.
enum class Product_parts { pairs_only, with_edges };

// The symbol runs of two dense rule sets (each ordered by symbol first): `b` numbers B's rules
// by their run, `a` gives each rule of A the run of B with its symbol (`none` when B has none).
struct Symbol_runs {
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> a, b;
};

template <class F>
Symbol_runs symbol_runs(const Dense_rules<F>& ra, const Dense_rules<F>& rb) {
  const Compare<F> cf{};
  Symbol_runs runs;
  std::vector<std::uint32_t> run_first; // first rule of each run of B
  runs.b.resize(rb.size());
  for (std::size_t r = 0; r < rb.size(); ++r) {
    if (r == 0 || cf(*rb.sym[r - 1], *rb.sym[r]) != Ordera::Eqa)
      run_first.push_back(static_cast<std::uint32_t>(r));
    runs.b[r] = static_cast<std::uint32_t>(run_first.size() - 1);
  }
  runs.a.assign(ra.size(), Symbol_runs::none);
  for (std::size_t r = 0; r < ra.size(); ++r) {
    if (r > 0 && cf(*ra.sym[r - 1], *ra.sym[r]) == Ordera::Eqa) {
      runs.a[r] = runs.a[r - 1];
      continue;
    }
    auto it = std::lower_bound(
        run_first.begin(), run_first.end(), ra.sym[r],
        [&](std::uint32_t b, const F* f) { return cf(*rb.sym[b], *f) == Ordera::Lt; });
    if (it != run_first.end() && cf(*rb.sym[*it], *ra.sym[r]) == Ordera::Eqa)
      runs.a[r] = static_cast<std::uint32_t>(it - run_first.begin());
  }
  return runs;
}

// The pairs from which a final pair is reached in the product of A and B, marked top-down: the
// argument pairs of every rule pair whose target pair is marked, the first pair of every epsilon
// move (of either side) whose second pair is marked. One bit per pair (a hash set when the pair
// space is too large for bits). The bottom-up search of the product needs to enter no other
// pair: a pair outside this set is either never reached or trimmed away as useless. The marking
// runs in slices of bounded work, so that it can alternate with the bottom-up search.
template <class F>
class Co_reachable_marking {
public:
  using Eps = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

  Co_reachable_marking(const Dense_rules<F>& ra, std::size_t na, const Eps& ea,
                       const Dense_rules<F>& rb, std::size_t nb, const Eps& eb,
                       const Symbol_runs& runs, const Eps& fin)
      : ra_(ra), rb_(rb), width_(nb),
        marked_(static_cast<std::uint64_t>(na) * nb, false, std::uint64_t{1} << 26) {
    a_index_ = index(ra, runs.a, na, a_first_);
    b_index_ = index(rb, runs.b, nb, b_first_);
    eps_a_back_ = dense::Lists::of_edges(na, reversed(ea));
    eps_b_back_ = dense::Lists::of_edges(nb, reversed(eb));
    charge_work(a_index_.size() + b_index_.size() + ea.size() + eb.size());
    for (const auto& [i, j] : fin)
      mark(i, j);
  }

  // Marks for about `slice` units of work at most; whether the marking has ended.
  bool run(std::size_t slice) {
    std::size_t budget = slice;
    auto spend = [&budget] { budget -= budget > 0; };
    while (!work_.empty()) {
      if (budget == 0) return false;
      spend();
      const std::uint64_t key = work_.back();
      work_.pop_back();
      const auto i = static_cast<std::uint32_t>(key / width_);
      const auto j = static_cast<std::uint32_t>(key % width_);
      // Rule pairs into (i, j): each rule of the shorter list is looked up in the longer one.
      const Entry* a0 = a_index_.data() + a_first_[i];
      const Entry* a1 = a_index_.data() + a_first_[i + 1];
      const Entry* b0 = b_index_.data() + b_first_[j];
      const Entry* b1 = b_index_.data() + b_first_[j + 1];
      auto mark_args = [&](std::uint32_t r, std::uint32_t s) {
        spend();
        for (std::uint32_t m = 0; m < ra_.arity(r); ++m)
          mark(ra_.args_of(r)[m], rb_.args_of(s)[m]);
      };
      auto same = [](const Entry& x, const Entry& y) {
        return x.run == y.run && x.arity == y.arity;
      };
      auto key_less = [](const Entry& x, const Entry& y) {
        return x.run != y.run ? x.run < y.run : x.arity < y.arity;
      };
      if (a1 - a0 <= b1 - b0) {
        for (const Entry* x = a0; x != a1; ++x)
          for (const Entry* y = std::lower_bound(b0, b1, *x, key_less); y != b1 && same(*x, *y);
               ++y)
            mark_args(x->rule, y->rule);
      } else {
        for (const Entry* y = b0; y != b1; ++y)
          for (const Entry* x = std::lower_bound(a0, a1, *y, key_less); x != a1 && same(*x, *y);
               ++x)
            mark_args(x->rule, y->rule);
      }
      for (const std::uint32_t* p = eps_a_back_.first(i); p != eps_a_back_.last(i); ++p)
        mark(*p, j);
      for (const std::uint32_t* q = eps_b_back_.first(j); q != eps_b_back_.last(j); ++q)
        mark(i, *q);
    }
    return true;
  }

  const Pair_numbers& marked() const noexcept { return marked_; }
  Pair_numbers take() && { return std::move(marked_); }
  std::size_t count() const noexcept { return count_; }

private:
  // The rules of each side with a partner symbol, by (target, run of the symbol, arity).
  struct Entry {
    std::uint32_t target, run, arity, rule;
  };
  static std::vector<Entry> index(const Dense_rules<F>& rs, const std::vector<std::uint32_t>& run,
                                  std::size_t n, std::vector<std::uint32_t>& first) {
    auto less = [](const Entry& x, const Entry& y) {
      if (x.target != y.target) return x.target < y.target;
      if (x.run != y.run) return x.run < y.run;
      return x.arity < y.arity;
    };
    std::vector<Entry> out;
    out.reserve(rs.size());
    for (std::size_t r = 0; r < rs.size(); ++r)
      if (run[r] != Symbol_runs::none)
        out.push_back(Entry{rs.target[r], run[r], rs.arity(r), static_cast<std::uint32_t>(r)});
    std::sort(out.begin(), out.end(), less);
    first.assign(n + 1, 0); // entries of target t: [first[t], first[t + 1])
    for (const Entry& e : out)
      ++first[e.target + 1];
    for (std::size_t t = 0; t < n; ++t)
      first[t + 1] += first[t];
    return out;
  }
  static Eps reversed(const Eps& eps) {
    Eps out;
    out.reserve(eps.size());
    for (const auto& [p, q] : eps)
      out.emplace_back(q, p);
    return out;
  }
  void mark(std::uint32_t i, std::uint32_t j) {
    const std::uint64_t key = static_cast<std::uint64_t>(i) * width_ + j;
    if (marked_.insert(key, 0).second) {
      work_.push_back(key);
      if ((++count_ & 1023) == 0) charge_work(1024);
    }
  }

  const Dense_rules<F>& ra_;
  const Dense_rules<F>& rb_;
  std::uint64_t width_;
  Pair_numbers marked_;
  std::vector<Entry> a_index_, b_index_;
  std::vector<std::uint32_t> a_first_, b_first_;
  dense::Lists eps_a_back_, eps_b_back_;
  std::vector<std::uint64_t> work_;
  std::size_t count_ = 0;
};

template <class F>
Pair_numbers co_reachable_pairs(const Dense_rules<F>& ra, std::size_t na,
                                const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ea,
                                const Dense_rules<F>& rb, std::size_t nb,
                                const std::vector<std::pair<std::uint32_t, std::uint32_t>>& eb,
                                const Symbol_runs& runs,
                                const std::vector<std::pair<std::uint32_t, std::uint32_t>>& fin) {
  Co_reachable_marking<F> m(ra, na, ea, rb, nb, eb, runs, fin);
  m.run(std::numeric_limits<std::size_t>::max());
  stats::intermediate("product.co_reachable_pairs", m.count(), m.count());
  return std::move(m).take();
}

// The accessible part of the product of two dense automata, searched bottom-up in slices of
// bounded work: rule pairs are looked up through an index of B's rules by symbol, arity,
// argument position and argument state, when a pair at that position is newly reached. Only
// pairs the set `allowed` of a slice holds are entered (all of them without a set).
template <class F>
class Accessible_search {
public:
  using Eps = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

  Accessible_search(const Dense_rules<F>& ra, std::size_t na, const Eps& ea,
                    const Dense_rules<F>& rb, std::size_t nb, const Eps& eb, Product_parts parts)
      : ra_(ra), rb_(rb), nb_(nb), runs_(symbol_runs(ra, rb)),
        edges_(parts == Product_parts::with_edges) {
    out_.width = nb;
    for (std::size_t r = 0; r < rb.size(); ++r) {
      const std::uint32_t n = rb.arity(r);
      if (n == 0) consts_b_.emplace_back(runs_.b[r], static_cast<std::uint32_t>(r));
      for (std::uint32_t k = 0; k < n; ++k)
        index_.push_back(Entry{runs_.b[r], n, k, rb.args_of(r)[k], static_cast<std::uint32_t>(r)});
    }
    std::sort(index_.begin(), index_.end(), entry_less);
    // A's rules with a partner symbol, by argument state.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> by_arg_edges;
    for (std::size_t r = 0; r < ra.size(); ++r) {
      if (runs_.a[r] == none) continue;
      for (std::uint32_t k = 0; k < ra.arity(r); ++k) {
        by_arg_edges.emplace_back(ra.args_of(r)[k], static_cast<std::uint32_t>(rule_pos_.size()));
        rule_pos_.emplace_back(static_cast<std::uint32_t>(r), k);
      }
    }
    by_arg_ = dense::Lists::of_edges(na, by_arg_edges);
    eps_a_ = dense::Lists::of_edges(na, ea);
    eps_b_ = dense::Lists::of_edges(nb, eb);
    out_.ids = Pair_numbers(static_cast<std::uint64_t>(na) * nb, edges_);
  }

  // Searches for about `slice` units of work at most; whether the search has ended.
  bool run(std::size_t slice, const Pair_numbers* allowed) {
    allowed_ = allowed;
    std::size_t budget = slice;
    auto spend = [&budget] { budget -= budget > 0; };
    for (; next_constant_ < ra_.size(); ++next_constant_) {
      const std::size_t r = next_constant_;
      if (budget == 0) return false;
      spend();
      if (runs_.a[r] == none || ra_.arity(r) != 0) continue;
      auto lo = std::lower_bound(consts_b_.begin(), consts_b_.end(),
                                 std::make_pair(runs_.a[r], std::uint32_t{0}));
      for (auto it = lo; it != consts_b_.end() && it->first == runs_.a[r]; ++it) {
        if (!admitted(ra_.target[r], rb_.target[it->second])) continue;
        reach(ra_.target[r], rb_.target[it->second]);
        if (edges_) out_.rules.emplace_back(static_cast<std::uint32_t>(r), it->second);
      }
    }
    while (!work_.empty()) {
      if (budget == 0) return false;
      spend();
      const std::uint32_t x = work_.back();
      work_.pop_back();
      const auto i = static_cast<std::uint32_t>(out_.keys[x] / nb_);
      const auto j = static_cast<std::uint32_t>(out_.keys[x] % nb_);
      if (!admitted(i, j)) continue; // reached before the set was known: never useful
      for (const std::uint32_t* e = by_arg_.first(i); e != by_arg_.last(i); ++e) {
        const auto [r, k] = rule_pos_[*e];
        const Entry key{runs_.a[r], ra_.arity(r), k, j, 0};
        auto lo = std::lower_bound(index_.begin(), index_.end(), key, entry_less);
        for (auto it = lo; it != index_.end() && !entry_less(key, *it); ++it) {
          spend();
          const std::uint32_t s = it->rule;
          bool all = true;
          for (std::uint32_t m = 0; m < ra_.arity(r) && all; ++m)
            all = out_.find(ra_.args_of(r)[m], rb_.args_of(s)[m]) != none;
          if (!all || !admitted(ra_.target[r], rb_.target[s])) continue;
          reach(ra_.target[r], rb_.target[s]);
          if (edges_) out_.rules.emplace_back(r, s);
        }
      }
      for (const std::uint32_t* p = eps_a_.first(i); p != eps_a_.last(i); ++p) {
        if (!admitted(*p, j)) continue;
        const std::uint32_t y = reach(*p, j);
        if (edges_) out_.eps.emplace_back(x, y);
      }
      for (const std::uint32_t* q = eps_b_.first(j); q != eps_b_.last(j); ++q) {
        if (!admitted(i, *q)) continue;
        const std::uint32_t y = reach(i, *q);
        if (edges_) out_.eps.emplace_back(x, y);
      }
    }
    return true;
  }

  Accessible_product<F> finish() && {
    std::sort(out_.rules.begin(), out_.rules.end());
    out_.rules.erase(std::unique(out_.rules.begin(), out_.rules.end()), out_.rules.end());
    std::sort(out_.eps.begin(), out_.eps.end());
    out_.eps.erase(std::unique(out_.eps.begin(), out_.eps.end()), out_.eps.end());
    return std::move(out_);
  }

private:
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
  // B's rules by (run, arity, position, argument state).
  struct Entry {
    std::uint32_t run, arity, pos, state, rule;
  };
  static bool entry_less(const Entry& x, const Entry& y) {
    if (x.run != y.run) return x.run < y.run;
    if (x.arity != y.arity) return x.arity < y.arity;
    if (x.pos != y.pos) return x.pos < y.pos;
    return x.state < y.state;
  }
  bool admitted(std::uint32_t i, std::uint32_t j) const {
    return !allowed_ || allowed_->find(static_cast<std::uint64_t>(i) * nb_ + j) != none;
  }
  std::uint32_t reach(std::uint32_t i, std::uint32_t j) {
    auto [id, fresh] = out_.insert(i, j);
    if (fresh) work_.push_back(id);
    return id;
  }

  const Dense_rules<F>& ra_;
  const Dense_rules<F>& rb_;
  std::size_t nb_;
  Symbol_runs runs_;
  bool edges_;
  std::vector<Entry> index_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> consts_b_; // (run, rule)
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rule_pos_; // (rule, position)
  dense::Lists by_arg_, eps_a_, eps_b_;
  const Pair_numbers* allowed_ = nullptr;
  std::size_t next_constant_ = 0;
  std::vector<std::uint32_t> work_;
  Accessible_product<F> out_;
};

template <class F>
Accessible_product<F> accessible_product(
    const Dense_rules<F>& ra, std::size_t na,
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ea, const Dense_rules<F>& rb,
    std::size_t nb, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& eb,
    Product_parts parts = Product_parts::with_edges, const Pair_numbers* allowed = nullptr) {
  Accessible_search<F> search(ra, na, ea, rb, nb, eb, parts);
  search.run(std::numeric_limits<std::size_t>::max(), allowed);
  return std::move(search).finish();
}

// Rules a search recorded on dense state numbers, for callers that record their own: per rule
// its argument states (flat, in order) and its target.
struct Recorded_rules {
  std::vector<std::uint32_t> arg_begin{0}; // the arguments of rule r: args[arg_begin[r] ..]
  std::vector<std::uint32_t> args;
  std::vector<std::uint32_t> target;

  std::size_t size() const noexcept { return target.size(); }
  std::uint32_t arity(std::size_t r) const { return arg_begin[r + 1] - arg_begin[r]; }
};

// The productive part of an automaton whose states were all reached and whose rules all fired,
// renumbered 0 .. states-1 in ascending order of the states' keys.
struct Productive_part {
  std::vector<std::uint32_t> rules;                         // kept rules, ascending
  std::vector<std::pair<std::uint32_t, std::uint32_t>> eps; // kept epsilon pairs, new numbers
  std::vector<std::uint32_t> fin;                           // kept final states, new numbers
  std::vector<std::uint32_t> number; // old number -> new one; meaningless for dropped states
  std::size_t states = 0;
};

// `rec`: the reached automaton's shape (no symbols), its finals aside in `fin`.
inline Productive_part productive_part(const dense::Dense_ta& rec,
                                       const std::vector<std::uint32_t>& fin,
                                       const std::vector<std::uint64_t>& keys) {
  const std::size_t n = rec.states;
  const std::vector<std::uint8_t> useful = dense::co_reachable_marks(rec, fin);
  Productive_part out;
  std::vector<bool> kept(n, false);
  for (std::uint32_t k = 0; k < rec.rule_count(); ++k) {
    if (!useful[rec.targets[k]]) continue; // its arguments are then useful too
    out.rules.push_back(k);
    kept[rec.targets[k]] = true;
    for (std::uint32_t a = rec.arg_start[k]; a < rec.arg_start[k + 1]; ++a)
      kept[rec.args[a]] = true;
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> kept_eps;
  for (const auto& e : rec.eps)
    if (useful[e.second]) {
      kept_eps.push_back(e);
      kept[e.first] = kept[e.second] = true;
    }
  std::vector<std::uint32_t> order;
  for (std::uint32_t q = 0; q < n; ++q)
    if (kept[q]) order.push_back(q);
  std::sort(order.begin(), order.end(),
            [&keys](std::uint32_t x, std::uint32_t y) { return keys[x] < keys[y]; });
  out.number.assign(n, 0);
  for (std::size_t i = 0; i < order.size(); ++i)
    out.number[order[i]] = static_cast<std::uint32_t>(i);
  out.states = order.size();
  out.eps.reserve(kept_eps.size());
  for (const auto& [p, q] : kept_eps)
    out.eps.emplace_back(out.number[p], out.number[q]);
  for (std::uint32_t f : fin)
    if (kept[f]) out.fin.push_back(out.number[f]);
  return out;
}

// product_reg_step on dense numbers. With `co_reachable_first` the pairs from which no final pair
// is reached are marked top-down, alternating with the bottom-up search (`slice` units of work
// each, the bottom-up search first when `bottom_up_first`): whichever ends first bounds the
// other, as each alone can meet quadratically many pairs where the other meets few. Once the
// marking has ended the bottom-up search enters no unmarked pair; the result is the same either
// way (the rules that use only marked pairs are exactly those the productive trimming would
// keep). Without it, every pair reached bottom-up is built: the reference that tests hold the
// filter to.
template <class QA, class QB, class F>
Reg<Nat, F> product_reg_step_dense(const Reg<QA, F>& a, const Reg<QB, F>& b,
                                   bool co_reachable_first, std::size_t slice = 1024,
                                   bool bottom_up_first = true) {
  stats::Scope scope("product_reg_step");
  const State_numbering<QA> na = number_states(a.ta);
  const State_numbering<QB> nb = number_states(b.ta);
  const auto ra = dense_rules(a.ta.rules, na);
  const auto rb = dense_rules(b.ta.rules, nb);
  const auto ea = dense_pairs(a.ta.eps, na);
  const auto eb = dense_pairs(b.ta.eps, nb);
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
  Accessible_search<F> search(ra, na.size(), ea, rb, nb.size(), eb, Product_parts::with_edges);
  if (co_reachable_first) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> fin_pairs;
    charge_work(fa.size() * fb.size());
    fin_pairs.reserve(fa.size() * fb.size());
    for (std::uint32_t i : fa)
      for (std::uint32_t j : fb)
        fin_pairs.emplace_back(i, j);
    // The two searches alternate until the bottom-up one ends; once the marking has ended the
    // bottom-up search enters marked pairs only.
    Co_reachable_marking<F> marking(ra, na.size(), ea, rb, nb.size(), eb, symbol_runs(ra, rb),
                                    fin_pairs);
    bool marked = false, up_turn = bottom_up_first;
    for (bool up_done = false; !up_done; up_turn = !up_turn) {
      if (up_turn || marked)
        up_done = search.run(slice, marked ? &marking.marked() : nullptr);
      else
        marked = marking.run(slice);
    }
    stats::intermediate("product.co_reachable_pairs", marking.count(), marking.count());
  } else {
    search.run(std::numeric_limits<std::size_t>::max(), nullptr);
  }
  const Accessible_product<F> acc = std::move(search).finish();
  stats::intermediate("product_reg_step", acc.keys.size(), acc.rules.size());
  const std::size_t n = acc.keys.size();
  // Final pairs among the reached pairs.
  std::vector<std::uint32_t> fin;
  for (std::uint32_t x = 0; x < n; ++x)
    if (fin_a[acc.keys[x] / acc.width] && fin_b[acc.keys[x] % acc.width]) fin.push_back(x);
  // The accessible product's shape on pair numbers.
  dense::Dense_ta rec;
  rec.states = static_cast<dense::State>(n);
  rec.targets.reserve(acc.rules.size());
  rec.arg_start.reserve(acc.rules.size() + 1);
  for (const auto& [r, s] : acc.rules) {
    for (std::uint32_t m = 0; m < ra.arity(r); ++m)
      rec.args.push_back(acc.find(ra.args_of(r)[m], rb.args_of(s)[m]));
    rec.arg_start.push_back(static_cast<std::uint32_t>(rec.args.size()));
    rec.targets.push_back(acc.find(ra.target[r], rb.target[s]));
  }
  rec.eps = acc.eps;
  const Productive_part kept = productive_part(rec, fin, acc.keys);
  std::vector<Ta_rule<Nat, F>> out_rules;
  out_rules.reserve(kept.rules.size());
  for (std::uint32_t k : kept.rules) {
    std::vector<Nat> args;
    args.reserve(rec.arity(k));
    for (std::uint32_t m = rec.arg_start[k]; m < rec.arg_start[k + 1]; ++m)
      args.emplace_back(kept.number[rec.args[m]]);
    out_rules.push_back(Ta_rule<Nat, F>{*rb.sym[acc.rules[k].second], std::move(args),
                                        Nat(kept.number[rec.targets[k]])});
  }
  std::vector<std::pair<Nat, Nat>> out_eps;
  out_eps.reserve(kept.eps.size());
  for (const auto& [p, q] : kept.eps)
    out_eps.emplace_back(Nat(p), Nat(q));
  std::vector<Nat> out_fin(kept.fin.begin(), kept.fin.end());
  scope.size(kept.states, out_rules.size());
  return Reg<Nat, F>{FSet<Nat>::from_list(std::move(out_fin)),
                     Ta<Nat, F>{FSet<Ta_rule<Nat, F>>::from_list(std::move(out_rules)),
                                FSet<std::pair<Nat, Nat>>::from_list(std::move(out_eps))}};
}

} // namespace automata_detail

// product_reg_step(A, B): the product, trimmed to the states that are reached bottom-up and from
// which a final pair is reached, renumbered 0 .. n-1 in the order of the pair states (A's state
// first). Final pairs that are not states of the trimmed product are dropped. The pairs from which
// a final pair is reached are marked top-down alongside the bottom-up search, which enters no
// other once the marking has ended.
template <class QA, class QB, class F>
Reg<Nat, F> product_reg_step(const Reg<QA, F>& a, const Reg<QB, F>& b) {
  return automata_detail::product_reg_step_dense(a, b, true);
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
