// Composition of pair automata.
//
// The three-track automata of the composition (R beside all terms, all terms beside S) are never
// built: a rule of their product is one rule of R or none, one rule of S or none, and an arity of
// the outer symbols in the signature; the automaton of all terms has one state, so it contributes
// only a presence bit per outer track. The product's states are therefore tuples
// (R state or absent, track 3 present, track 1 present, S state or absent) packed into one integer
// key in the order of the product's pair states, and its rules are formed on symbol numbers and
// state numbers before any `Ta_rule` exists.
//
// The search runs twice over the keys: top-down from the final keys it marks, one bit per key,
// every key from which a final key is reached; bottom-up it then enters only marked keys, firing
// a rule when its target is marked and all its arguments are reached, and records what fired in
// flat arrays. The productive part of that is the trimmed product, numbered in key order, exactly
// as the product of the two three-track automata would give it; the erasure of the middle track,
// the last trimming and the relabelling then run on it unchanged. Each direction alone can meet
// a quadratic number of keys (deep compositions: the marking meets every pair of depths when the
// first operand's terms synchronise from the leaves, the bottom-up search when the second's do);
// together they meet only the keys both allow, plus one bit per marked key.
#include "checker/relations/composition.hpp"

#include "base/stats.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/lift_maybe.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/reach.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/trim.hpp"
#include "checker/relations/tuple.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Optional symbols as small numbers: 0 is absent, i + 1 the i-th distinct symbol met.
class Symbol_numbers {
public:
  std::uint32_t number(const Opt_symbol& s) {
    if (!s) return 0;
    auto [it, fresh] = ids_.emplace(*s, static_cast<std::uint32_t>(syms_.size() + 1));
    if (fresh) syms_.push_back(*s);
    return it->second;
  }
  std::uint32_t find(const Symbol& s) const {
    auto it = ids_.find(s);
    return it == ids_.end() ? kNone : it->second;
  }
  Opt_symbol symbol(std::uint32_t id) const {
    return id == 0 ? Opt_symbol() : Opt_symbol(syms_[id - 1]);
  }
  std::size_t size() const noexcept { return syms_.size() + 1; }

private:
  std::unordered_map<Symbol, std::uint32_t> ids_;
  std::vector<Symbol> syms_;
};

// A pair automaton on dense numbers: per rule the numbers of its two symbols, its argument
// states and its target; states numbered in ascending order of their values.
struct Dense_pair_ta {
  State_numbering<Nat> states;
  std::vector<std::uint32_t> left, right; // symbol numbers
  std::vector<std::uint32_t> arg_begin{0};
  std::vector<std::uint32_t> args;
  std::vector<std::uint32_t> target;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> eps;
  std::vector<std::uint32_t> fin;

  std::size_t size() const noexcept { return target.size(); }
  std::uint32_t arity(std::uint32_t r) const { return arg_begin[r + 1] - arg_begin[r]; }
  const std::uint32_t* args_of(std::uint32_t r) const { return args.data() + arg_begin[r]; }
};

Dense_pair_ta dense_pair_ta(const Rr2_reg& a, Symbol_numbers& syms) {
  Dense_pair_ta d;
  d.states = number_states(a.ta);
  const auto idx = [&d](const Nat& q) { return static_cast<std::uint32_t>(d.states.index(q)); };
  d.target.reserve(a.ta.rules.size());
  for (const auto& r : a.ta.rules.elements()) {
    d.left.push_back(syms.number(r.sym.first));
    d.right.push_back(syms.number(r.sym.second));
    for (const Nat& q : r.args)
      d.args.push_back(idx(q));
    d.arg_begin.push_back(static_cast<std::uint32_t>(d.args.size()));
    d.target.push_back(idx(r.target));
  }
  for (const auto& [p, q] : a.ta.eps.elements())
    d.eps.emplace_back(idx(p), idx(q));
  for (const Nat& f : a.fin.elements())
    if (std::size_t i = d.states.find(f); i != d.states.size())
      d.fin.push_back(static_cast<std::uint32_t>(i));
  charge_work(d.target.size() + d.args.size() + d.eps.size());
  return d;
}

// Keys of product states: (R state + 1 or 0, track 3 present, track 1 present, S state + 1 or 0),
// lexicographic, so key order is the order of the product's pair states.
struct Key_space {
  std::uint64_t ns1; // number of S states + 1

  std::uint64_t key(std::uint32_t r, bool t3, bool t1, std::uint32_t s) const {
    return ((static_cast<std::uint64_t>(r) * 2 + t3) * 2 + t1) * ns1 + s;
  }
  std::uint32_t r(std::uint64_t k) const { return static_cast<std::uint32_t>(k / ns1 / 4); }
  bool t3(std::uint64_t k) const { return (k / ns1 / 2) % 2 == 1; }
  bool t1(std::uint64_t k) const { return (k / ns1) % 2 == 1; }
  std::uint32_t s(std::uint64_t k) const { return static_cast<std::uint32_t>(k % ns1); }
};

// The rules of the product that fire bottom-up among the marked keys, flat: per rule the R rule
// and S rule it joins (kNone for none), its target and argument keys as numbers of reached keys.
struct Marked_product {
  std::vector<std::uint64_t> keys; // number -> key, reached keys only
  std::vector<std::uint32_t> rule_r, rule_s, rule_target;
  std::vector<std::uint32_t> arg_begin{0};
  std::vector<std::uint32_t> args;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> eps; // (from, to) numbers
  std::vector<std::uint32_t> fin;                           // numbers of the final keys
  std::size_t marked = 0;                                   // keys marked top-down

  std::size_t rules() const noexcept { return rule_target.size(); }
};

class Composition_search {
public:
  Composition_search(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s)
      : r_(dense_pair_ta(r, syms_)),
        s_(dense_pair_ta(s, syms_)), space_{static_cast<std::uint64_t>(s_.states.size()) + 1},
        size_(space_.key(static_cast<std::uint32_t>(r_.states.size()), true, true,
                         static_cast<std::uint32_t>(s_.states.size())) +
              1),
        marked_(size_, false), ids_(size_) {
    // The arities each outer symbol has in the signature; symbols of neither operand are never
    // asked for.
    arities_.resize(syms_.size());
    for (const auto& [f, k] : sig.elements())
      if (std::uint32_t id = syms_.find(f); id != kNone)
        arities_[id].push_back(static_cast<std::uint32_t>(k.to_size()));
    sig_nonempty_ = !sig.empty();
    for (const auto& ks : arities_)
      for (std::uint32_t k : ks)
        max_arity_ = std::max(max_arity_, k);
    for (std::uint32_t x = 0; x < r_.size(); ++x)
      max_arity_ = std::max(max_arity_, r_.arity(x));
    for (std::uint32_t y = 0; y < s_.size(); ++y)
      max_arity_ = std::max(max_arity_, s_.arity(y));
    // R's rules by target; S's rules by (target, middle symbol); both by (argument state,
    // position, middle symbol) and by (middle symbol, arity).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    for (std::uint32_t x = 0; x < r_.size(); ++x)
      edges.emplace_back(r_.target[x], x);
    r_by_target_ = automata_detail::Adjacency::build(r_.states.size(), edges);
    for (std::uint32_t y = 0; y < s_.size(); ++y)
      s_by_target_.push_back(Entry{s_.target[y], 0, s_.left[y], y});
    std::sort(s_by_target_.begin(), s_by_target_.end());
    r_by_arg_ = by_arg(r_, r_.right);
    s_by_arg_ = by_arg(s_, s_.left);
    r_by_mid_ = by_middle(r_, r_.right);
    s_by_mid_ = by_middle(s_, s_.left);
    r_eps_back_ = edges_of(r_.eps, r_.states.size(), true);
    s_eps_back_ = edges_of(s_.eps, s_.states.size(), true);
    r_eps_ = edges_of(r_.eps, r_.states.size(), false);
    s_eps_ = edges_of(s_.eps, s_.states.size(), false);
    charge_work(4 * (r_.size() + s_.size()));
  }

  Marked_product run() {
    mark_co_reachable();
    search_bottom_up();
    out_.marked = marked_count_;
    return std::move(out_);
  }

  const Symbol_numbers& symbols() const noexcept { return syms_; }
  const Dense_pair_ta& r() const noexcept { return r_; }
  const Dense_pair_ta& s() const noexcept { return s_; }

private:
  // (state or symbol, position, middle symbol, rule), ordered field by field.
  struct Entry {
    std::uint32_t a, b, c, rule;
    friend bool operator<(const Entry& x, const Entry& y) {
      if (x.a != y.a) return x.a < y.a;
      if (x.b != y.b) return x.b < y.b;
      if (x.c != y.c) return x.c < y.c;
      return x.rule < y.rule;
    }
  };
  // The entries of `index` whose first fields equal (a, b, c), or (a, b) when c is kNone.
  static std::pair<const Entry*, const Entry*>
  range(const std::vector<Entry>& index, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Entry lo{a, b, c == kNone ? 0 : c, 0};
    const Entry hi = c == kNone ? Entry{a, b + 1, 0, 0} : Entry{a, b, c + 1, 0};
    const Entry* first = std::lower_bound(index.data(), index.data() + index.size(), lo);
    const Entry* last = std::lower_bound(first, index.data() + index.size(), hi);
    return {first, last};
  }
  static std::vector<Entry> by_arg(const Dense_pair_ta& t, const std::vector<std::uint32_t>& mid) {
    std::vector<Entry> out;
    for (std::uint32_t x = 0; x < t.size(); ++x)
      for (std::uint32_t i = 0; i < t.arity(x); ++i)
        out.push_back(Entry{t.args_of(x)[i], i, mid[x], x});
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::vector<Entry> by_middle(const Dense_pair_ta& t,
                                      const std::vector<std::uint32_t>& mid) {
    std::vector<Entry> out;
    for (std::uint32_t x = 0; x < t.size(); ++x)
      out.push_back(Entry{mid[x], t.arity(x), 0, x});
    std::sort(out.begin(), out.end());
    return out;
  }
  static automata_detail::Adjacency
  edges_of(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& eps, std::size_t n,
           bool backwards) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> e;
    e.reserve(eps.size());
    for (const auto& [p, q] : eps)
      e.emplace_back(backwards ? q : p, backwards ? p : q);
    return automata_detail::Adjacency::build(n, e);
  }

  std::uint32_t mid_r(std::uint32_t rr) const { return rr == kNone ? 0 : r_.right[rr]; }
  std::uint32_t mid_s(std::uint32_t sr) const { return sr == kNone ? 0 : s_.left[sr]; }

  // Calls emit(k1, k3, n) for every rule of the product joining rr and sr (either may be none):
  // k1 and k3 the arities of the outer symbols (0 when absent), n the rule's arity.
  template <class Emit>
  void for_each_arity(std::uint32_t rr, std::uint32_t sr, const Emit& emit) const {
    if (rr == kNone && sr == kNone) return;
    if (mid_r(rr) != mid_s(sr)) return;
    const std::uint32_t f1 = rr == kNone ? 0 : r_.left[rr];  // outer symbol of track 1
    const std::uint32_t f3 = sr == kNone ? 0 : s_.right[sr]; // outer symbol of track 3
    // The side of R needs all terms on track 3 when it has no rule, the side of S on track 1.
    if ((rr == kNone && f3 == 0) || (sr == kNone && f1 == 0)) return;
    const std::uint32_t nr = rr == kNone ? 0 : r_.arity(rr);
    const std::uint32_t ns = sr == kNone ? 0 : s_.arity(sr);
    static const std::vector<std::uint32_t> absent{0};
    for (std::uint32_t k1 : f1 ? arities_[f1] : absent)
      for (std::uint32_t k3 : f3 ? arities_[f3] : absent) {
        const std::uint32_t n = std::max(nr, k3);
        if (n == std::max(k1, ns)) emit(k1, k3, n);
      }
  }
  std::uint64_t target_key(std::uint32_t rr, std::uint32_t sr) const {
    return space_.key(rr == kNone ? 0 : r_.target[rr] + 1, sr != kNone && s_.right[sr] != 0,
                      rr != kNone && r_.left[rr] != 0, sr == kNone ? 0 : s_.target[sr] + 1);
  }
  std::uint64_t arg_key(std::uint32_t rr, std::uint32_t sr, std::uint32_t k1, std::uint32_t k3,
                        std::uint32_t i) const {
    const std::uint32_t a = rr != kNone && i < r_.arity(rr) ? r_.args_of(rr)[i] + 1 : 0;
    const std::uint32_t b = sr != kNone && i < s_.arity(sr) ? s_.args_of(sr)[i] + 1 : 0;
    return space_.key(a, i < k3, i < k1, b);
  }
  bool is_marked(std::uint64_t key) const { return marked_.find(key) != kNone; }

  // ---- Top-down: the keys from which a final key is reached, one bit each.

  void mark(std::uint64_t key) {
    if (marked_.insert(key, 0).second) {
      work_.push_back(key);
      if ((++marked_count_ & 1023) == 0) charge_work(1024);
    }
  }
  void mark_co_reachable() {
    if (sig_nonempty_)
      for (std::uint32_t p : r_.fin)
        for (std::uint32_t q : s_.fin)
          mark(space_.key(p + 1, true, true, q + 1));
    while (!work_.empty()) {
      const std::uint64_t key = work_.back();
      work_.pop_back();
      const std::uint32_t rs = space_.r(key), ss = space_.s(key);
      const bool t3 = space_.t3(key), t1 = space_.t1(key);
      if (rs > 0)
        for (const std::uint32_t* p = r_eps_back_.begin(rs - 1); p != r_eps_back_.end(rs - 1); ++p)
          mark(space_.key(*p + 1, t3, t1, ss));
      if (ss > 0)
        for (const std::uint32_t* q = s_eps_back_.begin(ss - 1); q != s_eps_back_.end(ss - 1); ++q)
          mark(space_.key(rs, t3, t1, *q + 1));
      auto with_r = [&](std::uint32_t rr) {
        auto join = [&](std::uint32_t sr) {
          if (target_key(rr, sr) != key) return;
          for_each_arity(rr, sr, [&](std::uint32_t k1, std::uint32_t k3, std::uint32_t n) {
            for (std::uint32_t i = 0; i < n; ++i)
              mark(arg_key(rr, sr, k1, k3, i));
          });
        };
        if (ss == 0) return join(kNone);
        const Entry lo{ss - 1, 0, mid_r(rr), 0};
        for (auto it = std::lower_bound(s_by_target_.begin(), s_by_target_.end(), lo);
             it != s_by_target_.end() && it->a == ss - 1 && it->c == lo.c; ++it)
          join(it->rule);
      };
      if (rs == 0) {
        with_r(kNone);
      } else {
        for (const std::uint32_t* e = r_by_target_.begin(rs - 1); e != r_by_target_.end(rs - 1);
             ++e)
          with_r(*e);
      }
    }
  }

  // ---- Bottom-up among the marked keys, recording the rules that fire.

  std::uint32_t reach(std::uint64_t key) {
    auto [id, fresh] = ids_.insert(key, static_cast<std::uint32_t>(out_.keys.size()));
    if (fresh) {
      out_.keys.push_back(key);
      if ((out_.keys.size() & 1023) == 0) charge_work(1024);
    }
    return id;
  }
  // Fires the rules joining rr and sr whose argument i is the key x (any position when i is
  // kNone: rules of arity 0), when their target is marked and all their arguments are reached.
  void try_fire(std::uint32_t rr, std::uint32_t sr, std::uint64_t x, std::uint32_t i,
                std::vector<std::uint32_t>& args) {
    for_each_arity(rr, sr, [&](std::uint32_t k1, std::uint32_t k3, std::uint32_t n) {
      if (i == kNone ? n != 0 : (i >= n || arg_key(rr, sr, k1, k3, i) != x)) return;
      const std::uint64_t t = target_key(rr, sr);
      if (!is_marked(t)) return;
      args.clear();
      for (std::uint32_t m = 0; m < n; ++m) {
        const std::uint32_t id = ids_.find(arg_key(rr, sr, k1, k3, m));
        if (id == kNone) return;
        args.push_back(id);
      }
      const std::uint32_t target = reach(t);
      out_.rule_r.push_back(rr);
      out_.rule_s.push_back(sr);
      out_.rule_target.push_back(target);
      out_.args.insert(out_.args.end(), args.begin(), args.end());
      out_.arg_begin.push_back(static_cast<std::uint32_t>(out_.args.size()));
      charge_work(n + 1);
    });
  }
  // The rules of S whose middle symbol is `mid` and whose arity is at most i, and none.
  template <class F>
  void short_rules(const std::vector<Entry>& by_mid, std::uint32_t mid, std::uint32_t i,
                   const F& f) const {
    f(kNone);
    const Entry lo{mid, 0, 0, 0}, hi{mid, i + 1, 0, 0};
    for (auto it = std::lower_bound(by_mid.begin(), by_mid.end(), lo);
         it != by_mid.end() && *it < hi; ++it)
      f(it->rule);
  }
  void search_bottom_up() {
    std::vector<std::uint32_t> args;
    // Rules of arity 0: constants of each side (or none) with one middle symbol.
    for (std::uint32_t rr = 0; rr <= r_.size(); ++rr) {
      const std::uint32_t left_rule = rr == r_.size() ? kNone : rr;
      if (left_rule != kNone && r_.arity(left_rule) != 0) continue;
      short_rules(s_by_mid_, mid_r(left_rule), 0,
                  [&](std::uint32_t sr) { try_fire(left_rule, sr, 0, kNone, args); });
    }
    for (std::size_t next = 0; next < out_.keys.size(); ++next) {
      const std::uint64_t x = out_.keys[next];
      const auto id = static_cast<std::uint32_t>(next);
      const std::uint32_t rs = space_.r(x), ss = space_.s(x);
      const bool t3 = space_.t3(x), t1 = space_.t1(x);
      auto follow = [&](std::uint64_t y) {
        if (!is_marked(y)) return;
        out_.eps.emplace_back(id, reach(y));
      };
      if (rs > 0)
        for (const std::uint32_t* p = r_eps_.begin(rs - 1); p != r_eps_.end(rs - 1); ++p)
          follow(space_.key(*p + 1, t3, t1, ss));
      if (ss > 0)
        for (const std::uint32_t* q = s_eps_.begin(ss - 1); q != s_eps_.end(ss - 1); ++q)
          follow(space_.key(rs, t3, t1, *q + 1));
      // Rules that take x at position i. A present side's rule takes its state there; an
      // absent side's rule is none or a rule shorter than i + 1.
      for (std::uint32_t i = 0; i < max_arity_; ++i) {
        if (rs > 0) {
          auto [r0, r1] = range(r_by_arg_, rs - 1, i, kNone);
          for (const Entry* e = r0; e != r1; ++e) {
            if (ss > 0) {
              auto [s0, s1] = range(s_by_arg_, ss - 1, i, e->c);
              for (const Entry* f = s0; f != s1; ++f)
                try_fire(e->rule, f->rule, x, i, args);
            } else {
              short_rules(s_by_mid_, e->c, i,
                          [&](std::uint32_t sr) { try_fire(e->rule, sr, x, i, args); });
            }
          }
        } else if (ss > 0) {
          auto [s0, s1] = range(s_by_arg_, ss - 1, i, kNone);
          for (const Entry* f = s0; f != s1; ++f)
            short_rules(r_by_mid_, f->c, i,
                        [&](std::uint32_t rr) { try_fire(rr, f->rule, x, i, args); });
        } else {
          for (std::uint32_t rr = 0; rr <= r_.size(); ++rr) {
            const std::uint32_t left_rule = rr == r_.size() ? kNone : rr;
            if (left_rule != kNone && r_.arity(left_rule) > i) continue;
            short_rules(s_by_mid_, mid_r(left_rule), i,
                        [&](std::uint32_t sr) { try_fire(left_rule, sr, x, i, args); });
          }
        }
      }
    }
    // Final keys among the reached ones.
    if (sig_nonempty_)
      for (std::uint32_t p : r_.fin)
        for (std::uint32_t q : s_.fin)
          if (std::uint32_t f = ids_.find(space_.key(p + 1, true, true, q + 1)); f != kNone)
            out_.fin.push_back(f);
  }

  Symbol_numbers syms_;
  Dense_pair_ta r_, s_;
  Key_space space_;
  std::uint64_t size_;
  automata_detail::Pair_numbers marked_, ids_;
  std::size_t marked_count_ = 0;
  std::vector<std::uint64_t> work_;
  std::vector<std::vector<std::uint32_t>> arities_;
  std::uint32_t max_arity_ = 0;
  bool sig_nonempty_ = false;
  automata_detail::Adjacency r_by_target_;
  std::vector<Entry> s_by_target_, r_by_arg_, s_by_arg_, r_by_mid_, s_by_mid_;
  automata_detail::Adjacency r_eps_back_, s_eps_back_, r_eps_, s_eps_;
  Marked_product out_;
};

// The trimmed product of the rules that fired (their productive part), numbered in key
// order, with every symbol [track 1, middle, track 3] written middle first.
Tuple_reg trimmed_product(const Composition_search& search, const Marked_product& m) {
  const std::size_t n = m.keys.size();
  // Every recorded rule fired and every recorded key is reached: only the productive part is
  // left to find.
  automata_detail::Dense_ta fired;
  fired.n = n;
  for (std::uint32_t k = 0; k < m.rules(); ++k) {
    fired.rule_args.push_back(automata_detail::distinct_numbers(std::vector<std::uint32_t>(
        m.args.begin() + m.arg_begin[k], m.args.begin() + m.arg_begin[k + 1])));
    fired.rule_target.push_back(m.rule_target[k]);
  }
  fired.eps = m.eps;
  std::vector<std::uint32_t> fin = m.fin;
  const std::vector<bool> useful = automata_detail::dense_backward(fired, fin);
  std::vector<bool> kept(n, false);
  std::vector<std::uint32_t> rules;
  for (std::uint32_t k = 0; k < m.rules(); ++k) {
    if (!useful[m.rule_target[k]]) continue;
    rules.push_back(k);
    kept[m.rule_target[k]] = true;
    for (std::uint32_t a = m.arg_begin[k]; a < m.arg_begin[k + 1]; ++a)
      kept[m.args[a]] = true;
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> eps;
  for (const auto& e : fired.eps)
    if (useful[e.second]) {
      eps.push_back(e);
      kept[e.first] = kept[e.second] = true;
    }
  // Numbers in key order.
  std::vector<std::uint32_t> order;
  for (std::uint32_t q = 0; q < n; ++q)
    if (kept[q]) order.push_back(q);
  std::sort(order.begin(), order.end(),
            [&m](std::uint32_t x, std::uint32_t y) { return m.keys[x] < m.keys[y]; });
  std::vector<std::uint32_t> number(n, kNone);
  for (std::size_t i = 0; i < order.size(); ++i)
    number[order[i]] = static_cast<std::uint32_t>(i);

  const Symbol_numbers& syms = search.symbols();
  std::vector<Ta_rule<Nat, List_symbol>> out_rules;
  out_rules.reserve(rules.size());
  for (std::uint32_t k : rules) {
    const std::uint32_t rr = m.rule_r[k], sr = m.rule_s[k];
    const std::uint32_t f1 = rr == kNone ? 0 : search.r().left[rr];
    const std::uint32_t mid =
        rr == kNone ? (sr == kNone ? 0 : search.s().left[sr]) : search.r().right[rr];
    const std::uint32_t f3 = sr == kNone ? 0 : search.s().right[sr];
    std::vector<Nat> args;
    args.reserve(m.arg_begin[k + 1] - m.arg_begin[k]);
    for (std::uint32_t a = m.arg_begin[k]; a < m.arg_begin[k + 1]; ++a)
      args.emplace_back(number[m.args[a]]);
    out_rules.push_back(TA_rule(List_symbol{syms.symbol(mid), syms.symbol(f1), syms.symbol(f3)},
                                std::move(args), Nat(number[m.rule_target[k]])));
  }
  std::vector<std::pair<Nat, Nat>> out_eps;
  out_eps.reserve(eps.size());
  for (const auto& [p, q] : eps)
    out_eps.emplace_back(Nat(number[p]), Nat(number[q]));
  std::vector<Nat> out_fin;
  for (std::uint32_t f : fin)
    if (kept[f]) out_fin.emplace_back(number[f]);
  return make_reg(FSet<Nat>::from_list(std::move(out_fin)),
                  TA(FSet<Ta_rule<Nat, List_symbol>>::from_list(std::move(out_rules)),
                     FSet<std::pair<Nat, Nat>>::from_list(std::move(out_eps))));
}

// ---- The construction through three-track automata ------------------------------------------

// A pair automaton read as two-track tuples: (a, b) becomes [a, b].
Tuple_reg two_tracks(const Rr2_reg& r) {
  std::vector<Ta_rule<Nat, List_symbol>> out;
  out.reserve(r.ta.rules.size());
  for (const auto& x : r.ta.rules.elements())
    out.push_back(TA_rule(List_symbol{x.sym.first, x.sym.second}, x.args, x.target));
  return make_reg(r.fin, TA(FSet<Ta_rule<Nat, List_symbol>>::from_list(std::move(out)), r.ta.eps));
}

// The three-track automaton of two automata read side by side: x's tracks (n of them) first,
// then y's (m), trimmed.
Reg<Opt_pair_state<Nat>, List_symbol> side_by_side(const Tuple_reg& x, const Tuple_reg& y,
                                                   std::size_t n, std::size_t m) {
  using Q = Opt_pair_state<Nat>;
  const auto lifted = lift_ta_maybe(x, y);
  std::vector<Ta_rule<Q, List_symbol>> out;
  out.reserve(lifted.ta.rules.size());
  for (const auto& r : lifted.ta.rules.elements())
    out.push_back(
        TA_rule(pad_symbol_lists(Nat(n), Nat(m), r.sym.first, r.sym.second), r.args, r.target));
  return trim_reg(make_reg(
      lifted.fin, TA(FSet<Ta_rule<Q, List_symbol>>::from_list(std::move(out)), lifted.ta.eps)));
}

// The erasure of the shared track (listed first), then trimming and relabelling.
Rr2_reg without_shared_track(const Tuple_reg& shared_first) {
  return relabel_ta(trim_reg(erase_first_track(shared_first)));
}

} // namespace

Rr2_reg rr2_composition(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s) {
  stats::Scope scope("rr2_composition");
  Composition_search search(sig, r, s);
  const Marked_product marked = search.run();
  stats::intermediate("rr2_composition.marked", marked.marked, marked.marked);
  stats::intermediate("rr2_composition.reached", marked.keys.size(), marked.rules());
  const Tuple_reg p = trimmed_product(search, marked);
  stats::intermediate("rr2_composition.product", p.fin.size(), p.ta.rules.size());
  Rr2_reg out = without_shared_track(p);
  scope.size(out.fin.size(), out.ta.rules.size());
  return out;
}

Rr2_reg rr2_composition_by_tracks(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s) {
  const Tuple_reg any = all_tuples_reg(sig, Nat(1));
  const auto r3 = side_by_side(two_tracks(r), any, 2, 1);
  const auto s3 = side_by_side(any, two_tracks(s), 1, 2);
  // The product is built only where both run; it comes trimmed and numbered in the order of
  // its pair states, which the later steps keep.
  const Tuple_reg p = product_reg_step(r3, s3);
  std::vector<Ta_rule<Nat, List_symbol>> shared_first;
  shared_first.reserve(p.ta.rules.size());
  for (const auto& x : p.ta.rules.elements())
    shared_first.push_back(TA_rule(List_symbol{x.sym[1], x.sym[0], x.sym[2]}, x.args, x.target));
  return without_shared_track(make_reg(
      p.fin, TA(FSet<Ta_rule<Nat, List_symbol>>::from_list(std::move(shared_first)), p.ta.eps)));
}

} // namespace quorlin::zep
