// The closures of ground tree transducers: the interface-pair searches on dense automata, the
// anchored and general transitive closures.
#include "checker/relations/gtt.hpp"

#include "base/pages.hpp"
#include "base/stats.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/eps_free.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/state_pairs.hpp"
#include "checker/relations/gtt_detail.hpp"
#include "checker/relations/gtt_named.hpp" // the closure steps defined here

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

using namespace gtt_detail;
using std::uint32_t;
using std::uint64_t;

// One side of a transducer as a one-track dense automaton over `table`, its states numbered by
// `num` (which both sides share). The rules come ordered by symbol: each run of one symbol is
// interned once.
dense::Dense_ta dense_side(const Auto& a, const State_numbering<Nat>& num,
                           const std::shared_ptr<dense::Symbol_table>& table) {
  dense::Dense_ta d(table, 1);
  d.add_states(static_cast<dense::State>(num.size()));
  const auto idx = [&num](const Nat& q) { return static_cast<dense::State>(num.index(q)); };
  std::size_t arguments = 0;
  for (const auto& r : a.rules.elements())
    arguments += r.args.size();
  d.reserve(a.rules.size(), arguments);
  const Compare<Symbol> cf{};
  const Symbol* last = nullptr;
  dense::Sym f = dense::kAbsent;
  std::vector<dense::State> args;
  for (const auto& r : a.rules.elements()) {
    if (last == nullptr || cf(*last, r.sym) != Ordera::Eqa) {
      f = table->entry(r.sym);
      last = &r.sym;
    }
    args.clear();
    for (const Nat& q : r.args)
      args.push_back(idx(q));
    d.add_rule(&f, args.data(), args.size(), idx(r.target));
  }
  for (const auto& [p, q] : a.eps.elements())
    d.add_eps(idx(p), idx(q));
  dense::debug_check(d);
  return d;
}

// The epsilon successors of each state.
dense::Lists eps_lists(const dense::Dense_ta& t) {
  return dense::Lists::build(t.states(), [&t](const auto& add) {
    for (const auto& [p, q] : t.eps())
      add(p, q);
  });
}

// The interface-pair search of (B, A) over dense numbers, closed under transitivity ((a, b) and
// (b, c) give (a, c)) in the same worklist. The rule pairs are indexed so that a newly reached
// pair (q, p) meets only the rules of B that take q at some position k and the rules of A with
// the same symbol and arity that take p at k: the match policy is symbol, arity, position and
// argument state, on one symbol table for both sides.
class Interface_search {
public:
  Interface_search(const Auto& a, const Auto& b) : table_(std::make_shared<dense::Symbol_table>()) {
    num_ = State_numbering<Nat>({&a, &b});
    a_ = dense_side(a, num_, table_);
    b_ = dense_side(b, num_, table_);
    build_index();
  }

  // Every pair found, as (state of B, state of A) numbers.
  std::vector<std::pair<uint32_t, uint32_t>> run() {
    const std::size_t n = num_.size();
    // Whether a pair is found: one bit per pair while that stays small, a hash set above.
    automata_detail::Pair_numbers seen(static_cast<uint64_t>(n) * n, false, uint64_t{1} << 24);
    auto contains = [&seen, n](uint32_t q, uint32_t p) {
      return seen.find(static_cast<uint64_t>(q) * n + p) != automata_detail::Pair_numbers::none;
    };
    std::vector<std::pair<uint32_t, uint32_t>> found, work;
    // Transitivity joins a pair with the pairs found so far that continue it. With few states
    // the found pairs are also kept as bit rows (by first state) and bit columns (by second
    // state), and a join takes 64 candidates per word; otherwise it walks lists of the pairs
    // taken from the worklist before it.
    const bool bits = static_cast<uint64_t>(n) * n <= (uint64_t{1} << 28);
    const std::size_t words = (n + 63) / 64;
    std::vector<uint64_t> rows(bits ? n * words : 0), cols(bits ? n * words : 0);
    std::vector<std::vector<uint32_t>> out(!bits ? n : 0), in(!bits ? n : 0);
    auto reach = [&](uint32_t q, uint32_t p) {
      if (seen.insert(static_cast<uint64_t>(q) * n + p, 0).second) {
        found.emplace_back(q, p);
        work.emplace_back(q, p);
        if (bits) {
          rows[q * words + p / 64] |= uint64_t{1} << (p % 64);
          cols[p * words + q / 64] |= uint64_t{1} << (q % 64);
        }
      }
    };
    // Calls fn(c) for every bit c set in `from` and clear in `to` (rows of `words` words).
    auto each_new = [words](const uint64_t* from, const uint64_t* to, const auto& fn) {
      for (std::size_t w = 0; w < words; ++w)
        for (uint64_t m = from[w] & ~to[w]; m != 0; m &= m - 1)
          fn(static_cast<uint32_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(m))));
    };
    // Start pairs: constants with one symbol on both sides.
    for (std::size_t r = 0; r < b_.rule_count(); ++r) {
      if (b_.arity(r) != 0) continue;
      const dense::Sym f = b_.sym(r)[0];
      auto lo =
          std::lower_bound(consts_a_.begin(), consts_a_.end(), std::make_pair(f, uint32_t{0}));
      for (auto it = lo; it != consts_a_.end() && it->first == f; ++it)
        reach(b_.targets()[r], a_.targets()[it->second]);
    }
    const dense::Lists eps_a = eps_lists(a_);
    const dense::Lists eps_b = eps_lists(b_);
    while (!work.empty()) {
      // Plain variables, not a structured binding: the joins below capture them.
      const uint32_t q = work.back().first;
      const uint32_t p = work.back().second;
      work.pop_back();
      // The positions of one rule of B come one after another: a rule of A met at several of
      // them (a wide rule taking q and p at many positions) is matched once.
      uint32_t last_rule = dense::kNone;
      for (const uint32_t* e = by_arg_b_.first(q); e != by_arg_b_.last(q); ++e) {
        const auto [r, k] = rule_pos_[*e];
        if (r != last_rule) {
          last_rule = r;
          ++tick_;
        }
        const uint32_t arity = static_cast<uint32_t>(b_.arity(r));
        const Entry key{b_.sym(r)[0], arity, k, p, 0};
        auto lo = std::lower_bound(index_a_.begin(), index_a_.end(), key, entry_less);
        for (auto it = lo; it != index_a_.end() && !entry_less(key, *it); ++it) {
          const uint32_t s = it->rule;
          if (matched_[s] == tick_) continue;
          matched_[s] = tick_;
          bool all = true;
          for (uint32_t m = 0; m < arity && all; ++m)
            all = contains(b_.args_of(r)[m], a_.args_of(s)[m]);
          if (all) reach(b_.targets()[r], a_.targets()[s]);
        }
      }
      for (const uint32_t* x = eps_b.first(q); x != eps_b.last(q); ++x)
        reach(*x, p);
      for (const uint32_t* x = eps_a.first(p); x != eps_a.last(p); ++x)
        reach(q, *x);
      if (bits) {
        // (q, p) and (p, c) give (q, c); (c, q) and (q, p) give (c, p). A pair found during the
        // join is itself joined when it is taken from the worklist.
        each_new(&rows[p * words], &rows[q * words], [&](uint32_t c) { reach(q, c); });
        each_new(&cols[q * words], &cols[p * words], [&](uint32_t c) { reach(c, p); });
      } else {
        // Joined with every pair taken from the worklist before it, and with itself.
        out[q].push_back(p);
        in[p].push_back(q);
        for (std::size_t i = 0; i < out[p].size(); ++i)
          reach(q, out[p][i]);
        for (std::size_t i = 0; i < in[q].size(); ++i)
          reach(in[q][i], p);
      }
    }
    return found;
  }

  // The pairs as a set of state pairs.
  Nat_pairs to_pairs(const std::vector<std::pair<uint32_t, uint32_t>>& found) const {
    std::vector<std::pair<uint32_t, uint32_t>> xs = found;
    std::sort(xs.begin(), xs.end()); // numbers follow the state order
    std::vector<Nat_pair> out;
    out.reserve(xs.size());
    for (const auto& [q, p] : xs)
      out.emplace_back(num_.state(q), num_.state(p));
    return Nat_pairs::from_sorted_unique(std::move(out));
  }

  // eps_free_ta(sup_set(t.eps(), d), t) for d the found pairs (inverted when `inverse`), over the
  // state numbers: no set of state pairs is made, and each run of rules with one left side takes
  // its targets' successors from lists.
  Auto folded(const Auto& t, const std::vector<std::pair<uint32_t, uint32_t>>& found,
              bool inverse) const {
    if (found.empty() && t.eps.empty()) return TA(t.rules, Eps());
    const dense::Lists succ = dense::Lists::build(num_.size(), [&](const auto& add) {
      for (const auto& [q, p] : found)
        inverse ? add(p, q) : add(q, p);
      for (const auto& [p, q] : t.eps)
        add(static_cast<uint32_t>(num_.index(p)), static_cast<uint32_t>(num_.index(q)));
    });
    const auto& in = t.rules.elements();
    // (rule, target number) for every copy, in the result's order: numbers follow the states'.
    std::vector<std::pair<uint32_t, uint32_t>> copies;
    std::vector<uint32_t> targets;
    each_left_side_run(in, [&](std::size_t i, std::size_t j) {
      targets.clear();
      for (std::size_t k = i; k < j; ++k) {
        const auto x = static_cast<uint32_t>(num_.index(in[k].target));
        targets.push_back(x);
        targets.insert(targets.end(), succ.first(x), succ.last(x));
      }
      std::sort(targets.begin(), targets.end());
      targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
      for (const uint32_t x : targets)
        copies.emplace_back(static_cast<uint32_t>(i), x);
    });
    std::vector<Ta_rule<Nat, Symbol>> rules;
    rules.reserve(copies.size());
    populate_large(rules.data(), copies.size() * sizeof(Ta_rule<Nat, Symbol>));
    for (const auto& [r, x] : copies)
      rules.push_back(TA_rule(in[r].sym, in[r].args, num_.state(x)));
    return TA(FSet<Ta_rule<Nat, Symbol>>::from_sorted_unique(std::move(rules)), Eps());
  }

private:
  struct Entry {
    uint32_t sym, arity, pos, state, rule;
  };
  static bool entry_less(const Entry& x, const Entry& y) {
    if (x.sym != y.sym) return x.sym < y.sym;
    if (x.arity != y.arity) return x.arity < y.arity;
    if (x.pos != y.pos) return x.pos < y.pos;
    return x.state < y.state;
  }

  // A's rules by (symbol, arity, position, argument state), A's constants by symbol, and the
  // positions of B's rules by argument state (only rules whose symbol A has).
  void build_index() {
    std::vector<std::uint8_t> in_a(table_->size() + 1, 0);
    for (std::size_t r = 0; r < a_.rule_count(); ++r) {
      const dense::Sym f = a_.sym(r)[0];
      const auto n = static_cast<uint32_t>(a_.arity(r));
      in_a[f] = 1;
      if (n == 0) consts_a_.emplace_back(f, static_cast<uint32_t>(r));
      for (uint32_t k = 0; k < n; ++k)
        index_a_.push_back(Entry{f, n, k, a_.args_of(r)[k], static_cast<uint32_t>(r)});
    }
    std::sort(index_a_.begin(), index_a_.end(), entry_less);
    std::sort(consts_a_.begin(), consts_a_.end());
    for (std::size_t r = 0; r < b_.rule_count(); ++r)
      if (in_a[b_.sym(r)[0]])
        for (uint32_t k = 0; k < b_.arity(r); ++k)
          rule_pos_.emplace_back(static_cast<uint32_t>(r), k);
    by_arg_b_ = dense::Lists::build(num_.size(), [this](const auto& add) {
      for (uint32_t i = 0; i < rule_pos_.size(); ++i)
        add(b_.args_of(rule_pos_[i].first)[rule_pos_[i].second], i);
    });
    matched_.assign(a_.rule_count(), 0);
  }

  std::shared_ptr<dense::Symbol_table> table_;
  State_numbering<Nat> num_;
  dense::Dense_ta a_, b_;
  std::vector<Entry> index_a_;
  std::vector<std::pair<uint32_t, uint32_t>> consts_a_; // (symbol, rule)
  std::vector<std::pair<uint32_t, uint32_t>> rule_pos_; // (rule of B, position)
  dense::Lists by_arg_b_;
  // Per rule of A, the turn (a reached pair and a rule of B) it was last matched in.
  std::vector<std::uint64_t> matched_;
  std::uint64_t tick_ = 0;
};

// The pairs of `v` (a visited set) whose first state is m.
template <class Fn>
void visited_from(const Visited<Nat_pair>& v, const Nat& m, const Fn& fn) {
  const auto& xs = v.elements();
  for (auto it = xs.lower_bound(Nat_pair(m, Nat(0))); it != xs.end() && it->first == m; ++it)
    fn(*it);
}

std::vector<Nat_pair> sorted_unique(std::vector<Nat_pair> xs) {
  Nat_pairs::sort_unique(xs);
  return xs;
}

} // namespace

// ---- Closures ---------------------------------------------------------------------------------

Nat_pairs gtt_interface_pairs(const Gtt& g) {
  return reachable_state_pairs(g.second.rules, g.second.eps, g.first.rules, g.first.eps);
}

std::vector<Nat_pair> anchored_closure_step(const Nat_pairs& s0, const Nat_pair& x,
                                            const Visited<Nat_pair>& visited) {
  const Nat& a = x.first; // named, not bound: clang before 16 cannot capture a binding
  const Nat& b = x.second;
  std::vector<Nat_pair> out;
  for (const auto& [b1, m] : s0.elements()) {
    if (b1 == b) {
      visited_from(visited, m, [&](const Nat_pair& mc) { out.emplace_back(a, mc.second); });
      if (m == a) out.emplace_back(a, b);
    }
  }
  auto join_left = [&](const Nat& c, const Nat& m) {
    if (s0.contains(Nat_pair(m, a))) out.emplace_back(c, b);
  };
  for (const auto& [c, m] : visited.elements())
    join_left(c, m);
  join_left(a, b);
  return sorted_unique(std::move(out));
}

Nat_pairs anchored_closure_pairs(const Gtt& g) {
  const FSet<Nat> common = inf_set(ta_states(g.first), ta_states(g.second));
  const Nat_pairs s0 = gtt_interface_pairs(g);
  // S is the reflexive-transitive closure, on the common states, of the interface pairs between
  // two common states: joining (a, b), (b, m) and (m, c) never leaves the common states.
  const auto& cs = common.elements();
  auto pos = [&](const Nat& q) {
    const std::size_t i = FSet<Nat>::lower_bound(cs, q);
    return i < cs.size() && cs[i] == q ? i : cs.size();
  };
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  for (const auto& [b, m] : s0.elements()) {
    const std::size_t i = pos(b), j = pos(m);
    if (i != cs.size() && j != cs.size())
      edges.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
  }
  std::vector<Nat_pair> out;
  each_reached(dense::Lists::of_edges(cs.size(), edges), true,
               [&](uint32_t s, uint32_t t) { out.emplace_back(cs[s], cs[t]); });
  return Nat_pairs::from_sorted_unique(std::move(out));
}

std::vector<Nat_pair> gtt_closure_step(const Gtt& g, const Nat_pair& x,
                                       const Visited<Nat_pair>& visited) {
  std::vector<Nat_pair> out =
      match_rules(g.second.rules, g.second.eps, g.first.rules, g.first.eps, x, visited);
  std::vector<Nat_pair> joins;
  const Nat& x0 = x.first; // named, not bound: clang before 16 cannot capture a binding
  const Nat& x1 = x.second;
  visited_from(visited, x1, [&](const Nat_pair& e) { joins.emplace_back(x0, e.second); });
  if (x0 == x1) joins.emplace_back(x0, x1);
  for (const auto& [c, m] : visited.elements())
    if (m == x0) joins.emplace_back(c, x1);
  joins = sorted_unique(std::move(joins));
  out.insert(out.end(), joins.begin(), joins.end());
  return out;
}

Nat_pairs gtt_closure_pairs(const Gtt& g) {
  Interface_search search(g.first, g.second);
  return search.to_pairs(search.run());
}

Gtt gtt_anchored_trancl(const Gtt& g) {
  stats::Scope scope("relations.gtt_anchored_trancl");
  const auto& [a, b] = g;
  const Nat_pairs s = anchored_closure_pairs(g);
  // Inl a is a, Inr b is off + b: the joint relabelling then numbers as over the tagged states.
  const Nat off = state_bound({&a, &b});
  std::vector<Nat_pair> e(a.eps.begin(), a.eps.end());
  for (const auto& [p, q] : s.elements())
    e.emplace_back(p, q + off);
  const Auto a1 = eps_free_ta(Eps::from_list(std::move(e)), a);
  return map_gtt_states(a1, shift_states(b, off));
}

// The closure is eps_free_ta(sup_set(a.eps(), d), a) and eps_free_ta(sup_set(b.eps(), d^-1), b) for
// the closure pairs d, made from the search's numbers: a chain of 1,000 constants has 500,000
// closure pairs, which as sets of state pairs (and their inverse, and the unions) took more time
// and memory than the rules.
Gtt gtt_trancl(const Gtt& g) {
  stats::Scope scope("relations.gtt_trancl");
  Interface_search search(g.first, g.second);
  const std::vector<std::pair<uint32_t, uint32_t>> found = search.run();
  return {search.folded(g.first, found, false), search.folded(g.second, found, true)};
}

} // namespace quorlin::zep
