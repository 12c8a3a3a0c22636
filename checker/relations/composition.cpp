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
// Two searches run over the keys, alternating a bounded amount of work each. Top-down from the
// final keys one marks, one bit per key, every key from which a final key is reached; bottom-up
// the other fires rules from the keys reached and records what fired in flat arrays. Each alone
// can meet a quadratic number of keys where the other meets few (deep compositions: the marking
// meets every pair of depths when the first operand's terms synchronise from the leaves, the
// bottom-up search when the second's do), so whichever ends first bounds the other: once the
// marking has ended the bottom-up search enters marked keys only, and once the bottom-up search
// has ended the marking is dropped. The productive part of what fired is the trimmed product,
// numbered in key order, exactly as the product of the two three-track automata would give it;
// the erasure of the middle track, the last trimming and the relabelling then run on it
// unchanged.
//
// Product rules that differ only in the middle symbol become one rule once the middle track is
// erased, and a product joining R and S on many middle symbols has almost only such rules (a
// ground system: every rewrite sequence through every middle constant). A rule of R or S is
// therefore numbered by its class, everything but the middle symbol, and a product rule is
// recorded only for the first pair of classes (and arities of the outer symbols) that fires: the
// cost of every other pair is one probe in a set of integers, and the recorded product is about
// as large as the result.
#include "checker/relations/composition.hpp"

#include "base/stats.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/reach.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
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

// The rules of the product that fired bottom-up, flat: per rule the R rule and S rule it joins
// (kNone for none), its target and argument keys as numbers of reached keys. Rules equal up to
// the middle symbol are recorded once.
struct Fired_product {
  std::vector<std::uint64_t> keys; // number -> key, reached keys only
  std::vector<std::uint32_t> rule_r, rule_s;
  automata_detail::Recorded_rules rules;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> eps; // (from, to) numbers
  std::vector<std::uint32_t> fin;                           // numbers of the final keys
  std::size_t marked = 0;                                   // keys marked top-down
};

// Rules numbered by everything but their middle symbol (outer symbol, arguments, target), in
// 0 .. count-1; `count` itself stands for no rule.
struct Middle_free_classes {
  std::vector<std::uint32_t> of_rule;
  std::uint32_t count = 0;

  std::uint32_t operator()(std::uint32_t rule) const {
    return rule == kNone ? count : of_rule[rule];
  }
};

Middle_free_classes middle_free_classes(const Dense_pair_ta& t,
                                        const std::vector<std::uint32_t>& outer) {
  std::vector<std::uint32_t> order(t.size());
  for (std::uint32_t x = 0; x < t.size(); ++x)
    order[x] = x;
  auto less = [&](std::uint32_t x, std::uint32_t y) {
    if (outer[x] != outer[y]) return outer[x] < outer[y];
    if (t.target[x] != t.target[y]) return t.target[x] < t.target[y];
    return std::lexicographical_compare(t.args_of(x), t.args_of(x) + t.arity(x), t.args_of(y),
                                        t.args_of(y) + t.arity(y));
  };
  std::sort(order.begin(), order.end(), less);
  Middle_free_classes c;
  c.of_rule.resize(t.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k > 0 && less(order[k - 1], order[k])) ++c.count;
    c.of_rule[order[k]] = c.count;
  }
  if (!order.empty()) ++c.count;
  return c;
}

// The searches meet few of the keys when they end early, and a dense set of a large key space
// costs its whole size in memory written at once (a table of 64 MB for a composition of
// 2,000-deep rules): dense sets only up to a few megabytes, hash sets above.
constexpr std::uint64_t kDenseMarks = std::uint64_t{1} << 26;   // bits: 8 MB
constexpr std::uint64_t kDenseNumbers = std::uint64_t{1} << 20; // numbers: 4 MB
// Work units of a key the bottom-up search reaches: a hash entry and the rules it takes part in,
// against a marking step that is mostly one comparison.
constexpr std::size_t kReachCost = 8;
constexpr std::size_t kMarkIndex = std::size_t{1} << 23; // marked keys listed at most
constexpr std::size_t kNoBound = std::numeric_limits<std::size_t>::max();

// A set of keys in 0 .. space-1: one bit per key while that stays small, a hash set of the keys
// met otherwise.
automata_detail::Pair_numbers key_set(std::uint64_t space) {
  return automata_detail::Pair_numbers(space, false, kDenseMarks);
}

class Composition_search {
public:
  Composition_search(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s)
      : r_(dense_pair_ta(r, syms_)),
        s_(dense_pair_ta(s, syms_)), space_{static_cast<std::uint64_t>(s_.states.size()) + 1},
        size_(space_.key(static_cast<std::uint32_t>(r_.states.size()), true, true,
                         static_cast<std::uint32_t>(s_.states.size())) +
              1),
        marked_(size_, false, kDenseMarks), ids_(size_, true, kDenseNumbers),
        r_class_(middle_free_classes(r_, r_.left)), s_class_(middle_free_classes(s_, s_.right)) {
    // The arities each outer symbol has in the signature; symbols of neither operand are never
    // asked for.
    arities_.resize(syms_.size());
    for (const auto& [f, k] : sig.elements())
      if (std::uint32_t id = syms_.find(f); id != kNone)
        arities_[id].push_back(static_cast<std::uint32_t>(k.to_size()));
    sig_nonempty_ = !sig.empty();
    for (const auto& ks : arities_) {
      choices_ = std::max(choices_, static_cast<std::uint32_t>(ks.size()));
      for (std::uint32_t k : ks)
        max_arity_ = std::max(max_arity_, k);
    }
    for (std::uint32_t x = 0; x < r_.size(); ++x)
      max_arity_ = std::max(max_arity_, r_.arity(x));
    for (std::uint32_t y = 0; y < s_.size(); ++y)
      max_arity_ = std::max(max_arity_, s_.arity(y));
    fired_ = key_set((static_cast<std::uint64_t>(r_class_.count) + 1) * (s_class_.count + 1) *
                     choices_ * choices_);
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
    marked_by_r_.resize(r_.states.size() + 1);
    reached_by_r_.resize(r_.states.size() + 1);
    charge_work(4 * (r_.size() + s_.size()));
  }

  // The two searches alternate, `slice` units of work each, until the bottom-up one ends. Once
  // the marking has ended, the bottom-up search enters marked keys only; before, it enters every
  // key it reaches, and the productive trimming drops what the marking would have kept out.
  Fired_product run(composition_detail::Schedule schedule) {
    pair_up_from_ = schedule.pair_up_from;
    if (sig_nonempty_)
      for (std::uint32_t p : r_.fin)
        for (std::uint32_t q : s_.fin)
          mark(space_.key(p + 1, true, true, q + 1));
    // A turn ends only between keys, and one key can cost far more than a slice (a key of an
    // absent side meets every rule of the other): each side's next turn is as long as the work
    // the other side's last turn did, so the two advance at the same real pace.
    bool up_turn = schedule.bottom_up_first, up_done = false;
    std::size_t owed = schedule.slice;
    while (!up_done) {
      used_ = 0;
      if (up_turn || marking_done_)
        up_done = bottom_up(std::max(schedule.slice, owed));
      else
        marking_done_ = top_down(std::max(schedule.slice, owed));
      owed = used_;
      up_turn = !up_turn;
    }
    if (sig_nonempty_)
      for (std::uint32_t p : r_.fin)
        for (std::uint32_t q : s_.fin)
          if (std::uint32_t f = ids_.find(space_.key(p + 1, true, true, q + 1)); f != kNone)
            out_.fin.push_back(f);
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

  // Calls emit(k1, k3, n, c) for every rule of the product joining rr and sr (either may be
  // none): k1 and k3 the arities of the outer symbols (0 when absent), n the rule's arity, c the
  // number of the choice of (k1, k3) among the outer symbols' arities.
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
    const std::vector<std::uint32_t>& ks1 = f1 ? arities_[f1] : absent;
    const std::vector<std::uint32_t>& ks3 = f3 ? arities_[f3] : absent;
    for (std::uint32_t c1 = 0; c1 < ks1.size(); ++c1)
      for (std::uint32_t c3 = 0; c3 < ks3.size(); ++c3) {
        const std::uint32_t n = std::max(nr, ks3[c3]);
        if (n == std::max(ks1[c1], ns)) emit(ks1[c1], ks3[c3], n, c1 * choices_ + c3);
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
  // Whether the bottom-up search may enter `key`: a key the finished marking left out is never
  // productive.
  bool admitted(std::uint64_t key) const { return !marking_done_ || is_marked(key); }
  void spend(std::size_t units) {
    budget_ -= std::min(budget_, units);
    used_ += units;
  }

  // ---- Top-down: the keys from which a final key is reached, one bit each.

  void mark(std::uint64_t key) {
    if (marked_.insert(key, 0).second) {
      work_.push_back(key);
      if (marked_indexed_) {
        marked_by_r_[space_.r(key)].push_back(key);
        if (marked_count_ >= kMarkIndex) {
          // A marking this large costs more kept as lists than the pairs it would save.
          marked_indexed_ = false;
          std::vector<std::vector<std::uint64_t>>(marked_by_r_.size()).swap(marked_by_r_);
        }
      }
      if ((++marked_count_ & 1023) == 0) charge_work(1024);
    }
  }
  // Marks for at most about `slice` units of work; whether the marking has ended.
  bool top_down(std::size_t slice) {
    budget_ = slice;
    while (!work_.empty()) {
      if (budget_ == 0) return false;
      spend(1);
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
          spend(1);
          if (target_key(rr, sr) != key) return;
          for_each_arity(rr, sr,
                         [&](std::uint32_t k1, std::uint32_t k3, std::uint32_t n, std::uint32_t) {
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
    return true;
  }

  // ---- Bottom-up, recording the rules that fire.

  std::uint32_t reach(std::uint64_t key) {
    auto [id, fresh] = ids_.insert(key, static_cast<std::uint32_t>(out_.keys.size()));
    if (fresh) {
      spend(kReachCost);
      reached_by_r_[space_.r(key)].push_back(static_cast<std::uint32_t>(out_.keys.size()));
      out_.keys.push_back(key);
      if ((out_.keys.size() & 1023) == 0) charge_work(1024);
    }
    return id;
  }
  // Fires the rules joining rr and sr whose argument i is the key x (any position when i is
  // kNone: rules of arity 0), when their target is admitted and all their arguments are
  // reached. A rule equal up to the middle symbol to one that fired before is not recorded
  // again: the erasure would merge the two.
  void try_fire(std::uint32_t rr, std::uint32_t sr, std::uint64_t x, std::uint32_t i) {
    spend(1);
    const std::uint64_t classes =
        (static_cast<std::uint64_t>(r_class_(rr)) * (s_class_.count + 1) + s_class_(sr)) *
        choices_ * choices_;
    for_each_arity(
        rr, sr, [&](std::uint32_t k1, std::uint32_t k3, std::uint32_t n, std::uint32_t choice) {
          if (i == kNone ? n != 0 : (i >= n || arg_key(rr, sr, k1, k3, i) != x)) return;
          const std::uint64_t once = classes + choice;
          if (fired_.find(once) != kNone) return;
          const std::uint64_t t = target_key(rr, sr);
          if (!admitted(t)) return;
          args_.clear();
          for (std::uint32_t m = 0; m < n; ++m) {
            const std::uint32_t id = ids_.find(arg_key(rr, sr, k1, k3, m));
            if (id == kNone) return;
            args_.push_back(id);
          }
          fired_.insert(once, 0);
          const std::uint32_t target = reach(t);
          out_.rule_r.push_back(rr);
          out_.rule_s.push_back(sr);
          out_.rules.target.push_back(target);
          out_.rules.args.insert(out_.rules.args.end(), args_.begin(), args_.end());
          out_.rules.arg_begin.push_back(static_cast<std::uint32_t>(out_.rules.args.size()));
          charge_work(n + 1);
        });
  }
  // Tries the R rules [r0, r1) with the S rules [s0, s1), all taking x at position i with one
  // middle symbol. A state shared by many rules of both sides (the second argument of every
  // rule of a deep left comb) makes the two lists long and almost every pair fail: its target
  // lies outside the finished marking, or another argument is not reached yet. Each R rule
  // then takes its partners through whichever is shorter, the marked keys of its target's R
  // state or the reached keys of its other argument's R state; a pair that fires is among them.
  void pair_up(const Entry* r0, const Entry* r1, const Entry* s0, const Entry* s1, std::uint64_t x,
               std::uint32_t i) {
    const auto nr = static_cast<std::size_t>(r1 - r0), ns = static_cast<std::size_t>(s1 - s0);
    if (nr < pair_up_from_ || ns < pair_up_from_) {
      for (const Entry* e = r0; e != r1; ++e)
        for (const Entry* f = s0; f != s1; ++f)
          try_fire(e->rule, f->rule, x, i);
      return;
    }
    // The S rules by target, and by their argument at the other position j (those too short
    // to have one listed apart, under kNone).
    const std::uint32_t j = i == 0 ? 1 : 0;
    by_target_.clear();
    by_other_.clear();
    for (const Entry* f = s0; f != s1; ++f) {
      const std::uint32_t y = f->rule;
      by_target_.emplace_back(s_.target[y], y);
      by_other_.emplace_back(j < s_.arity(y) ? s_.args_of(y)[j] : kNone, y);
    }
    std::sort(by_target_.begin(), by_target_.end());
    std::sort(by_other_.begin(), by_other_.end());
    spend(2 * ns);
    auto partners = [&](const std::vector<std::pair<std::uint32_t, std::uint32_t>>& index,
                        std::uint32_t rr, std::uint32_t state) {
      auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(state, 0u));
      for (; it != index.end() && it->first == state; ++it)
        try_fire(rr, it->second, x, i);
    };
    for (const Entry* e = r0; e != r1; ++e) {
      const std::uint32_t rr = e->rule;
      const std::size_t by_mark =
          marking_done_ && marked_indexed_ ? marked_by_r_[r_.target[rr] + 1].size() : kNoBound;
      const std::size_t by_reach =
          j < r_.arity(rr) ? reached_by_r_[r_.args_of(rr)[j] + 1].size() : kNoBound;
      spend(1);
      if (std::min(by_mark, by_reach) >= ns) {
        for (const Entry* f = s0; f != s1; ++f)
          try_fire(rr, f->rule, x, i);
      } else if (by_mark <= by_reach) {
        // Keys of one S state differ in their track bits only: each S state once.
        std::uint32_t last = kNone;
        for (std::uint64_t k : marked_by_r_[r_.target[rr] + 1]) {
          const std::uint32_t q = space_.s(k);
          if (q == 0 || q == last) continue;
          last = q;
          partners(by_target_, rr, q - 1);
        }
      } else {
        partners(by_other_, rr, kNone);
        // A pair that fires may reach a key of this very R state, which appends to the list:
        // walk it by position, up to its length now (a key reached later is expanded itself).
        const std::uint32_t other = r_.args_of(rr)[j] + 1;
        std::uint32_t last = kNone;
        for (std::size_t n = 0, end = reached_by_r_[other].size(); n < end; ++n) {
          const std::uint32_t q = space_.s(out_.keys[reached_by_r_[other][n]]);
          if (q == 0 || q == last) continue;
          last = q;
          partners(by_other_, rr, q - 1);
        }
      }
    }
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
  // Rules of arity 0 with the R rule rr (none when rr is R's size): constants of each side (or
  // none) with one middle symbol.
  void fire_constants(std::uint32_t rr) {
    const std::uint32_t left_rule = rr == r_.size() ? kNone : rr;
    if (left_rule != kNone && r_.arity(left_rule) != 0) return;
    short_rules(s_by_mid_, mid_r(left_rule), 0,
                [&](std::uint32_t sr) { try_fire(left_rule, sr, 0, kNone); });
  }
  // The rules that take the key numbered `id` as an argument, and its epsilon moves.
  void expand(std::uint32_t id) {
    const std::uint64_t x = out_.keys[id];
    if (!admitted(x)) return;
    const std::uint32_t rs = space_.r(x), ss = space_.s(x);
    const bool t3 = space_.t3(x), t1 = space_.t1(x);
    auto follow = [&](std::uint64_t y) {
      if (admitted(y)) out_.eps.emplace_back(id, reach(y));
    };
    if (rs > 0)
      for (const std::uint32_t* p = r_eps_.begin(rs - 1); p != r_eps_.end(rs - 1); ++p)
        follow(space_.key(*p + 1, t3, t1, ss));
    if (ss > 0)
      for (const std::uint32_t* q = s_eps_.begin(ss - 1); q != s_eps_.end(ss - 1); ++q)
        follow(space_.key(rs, t3, t1, *q + 1));
    // Rules that take x at position i. A present side's rule takes its state there; an absent
    // side's rule is none or a rule shorter than i + 1.
    for (std::uint32_t i = 0; i < max_arity_; ++i) {
      if (rs > 0 && ss > 0) {
        auto [r0, r1] = range(r_by_arg_, rs - 1, i, kNone);
        for (const Entry* e = r0; e != r1;) {
          const Entry* group = e;
          while (e != r1 && e->c == group->c)
            ++e;
          auto [s0, s1] = range(s_by_arg_, ss - 1, i, group->c);
          pair_up(group, e, s0, s1, x, i);
        }
      } else if (rs > 0) {
        auto [r0, r1] = range(r_by_arg_, rs - 1, i, kNone);
        for (const Entry* e = r0; e != r1; ++e)
          short_rules(s_by_mid_, e->c, i, [&](std::uint32_t sr) { try_fire(e->rule, sr, x, i); });
      } else if (ss > 0) {
        auto [s0, s1] = range(s_by_arg_, ss - 1, i, kNone);
        for (const Entry* f = s0; f != s1; ++f)
          short_rules(r_by_mid_, f->c, i, [&](std::uint32_t rr) { try_fire(rr, f->rule, x, i); });
      } else {
        for (std::uint32_t rr = 0; rr <= r_.size(); ++rr) {
          const std::uint32_t left_rule = rr == r_.size() ? kNone : rr;
          if (left_rule != kNone && r_.arity(left_rule) > i) continue;
          short_rules(s_by_mid_, mid_r(left_rule), i,
                      [&](std::uint32_t sr) { try_fire(left_rule, sr, x, i); });
        }
      }
    }
  }
  // Searches for at most about `slice` units of work; whether the search has ended.
  bool bottom_up(std::size_t slice) {
    budget_ = slice;
    for (;;) {
      if (next_constant_ > r_.size() && next_key_ == out_.keys.size()) return true;
      if (budget_ == 0) return false;
      spend(1);
      if (next_constant_ <= r_.size())
        fire_constants(next_constant_++);
      else
        expand(next_key_++);
    }
  }

  Symbol_numbers syms_;
  Dense_pair_ta r_, s_;
  Key_space space_;
  std::uint64_t size_;
  automata_detail::Pair_numbers marked_, ids_;
  Middle_free_classes r_class_, s_class_;
  automata_detail::Pair_numbers fired_{0}; // class pairs (and arity choices) that fired
  std::size_t marked_count_ = 0;
  bool marking_done_ = false;
  // Lists of rules sharing an argument shorter than this are paired directly.
  std::size_t pair_up_from_ = 16;
  std::vector<std::uint64_t> work_;
  std::uint32_t next_constant_ = 0, next_key_ = 0;
  std::size_t budget_ = 0;
  std::size_t used_ = 0; // work done in the current turn, past its budget too
  std::vector<std::uint32_t> args_;
  std::vector<std::vector<std::uint32_t>> arities_;
  std::uint32_t max_arity_ = 0, choices_ = 1;
  bool sig_nonempty_ = false;
  automata_detail::Adjacency r_by_target_;
  std::vector<Entry> s_by_target_, r_by_arg_, s_by_arg_, r_by_mid_, s_by_mid_;
  automata_detail::Adjacency r_eps_back_, s_eps_back_, r_eps_, s_eps_;
  // Marked keys and numbers of reached keys by their R state + 1 (0: absent).
  std::vector<std::vector<std::uint64_t>> marked_by_r_;
  bool marked_indexed_ = true;
  std::vector<std::vector<std::uint32_t>> reached_by_r_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> by_target_, by_other_;
  Fired_product out_;
};

// ---- From the rules that fired to the result, on numbers ------------------------------------
//
// The steps of the literal construction after the product, each on key numbers: the productive
// part of the product, the erasure of the middle track (an outer symbol pair per rule; a rule
// whose outer symbols are both absent disappears, and an argument position such rules fill may
// be dropped), the trimming of the erased automaton and its relabelling in key order. Only the
// sorted rules of the result become values.

// Marks every state reached from the marked ones through `next` (state -> states), in place.
void close_marks(std::vector<std::uint8_t>& marks, const automata_detail::Adjacency& next) {
  std::vector<std::uint32_t> work;
  for (std::uint32_t q = 0; q < marks.size(); ++q)
    if (marks[q]) work.push_back(q);
  while (!work.empty()) {
    const std::uint32_t q = work.back();
    work.pop_back();
    for (const std::uint32_t* p = next.begin(q); p != next.end(q); ++p)
      if (!marks[*p]) {
        marks[*p] = 1;
        work.push_back(*p);
      }
  }
}

// Marks, from the given states, every state from which one of them is reached: through the rules
// selected by `rule_ok` from target to arguments, and through the epsilon pairs selected by
// `eps_ok` backwards.
template <class RuleOk, class EpsOk>
std::vector<std::uint8_t>
co_reachable(std::size_t n, const automata_detail::Recorded_rules& rules,
             const std::vector<std::pair<std::uint32_t, std::uint32_t>>& eps,
             const std::vector<std::uint32_t>& from, const RuleOk& rule_ok, const EpsOk& eps_ok) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
  for (std::uint32_t k = 0; k < rules.size(); ++k)
    if (rule_ok(k))
      for (std::uint32_t a = rules.arg_begin[k]; a < rules.arg_begin[k + 1]; ++a)
        edges.emplace_back(rules.target[k], rules.args[a]);
  for (std::uint32_t e = 0; e < eps.size(); ++e)
    if (eps_ok(e)) edges.emplace_back(eps[e].second, eps[e].first);
  std::vector<std::uint8_t> marks(n, 0);
  for (std::uint32_t q : from)
    marks[q] = 1;
  close_marks(marks, automata_detail::Adjacency::build(n, edges));
  return marks;
}

// Symbol numbers of the search -> ranks in ascending symbol order (0 stays absent).
std::vector<std::uint32_t> symbol_ranks(const Symbol_numbers& syms, std::vector<Symbol>& sorted) {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 1; i < syms.size(); ++i)
    ids.push_back(i);
  const Compare<Symbol> cs{};
  std::sort(ids.begin(), ids.end(), [&](std::uint32_t x, std::uint32_t y) {
    return cs(*syms.symbol(x), *syms.symbol(y)) == Ordera::Lt;
  });
  std::vector<std::uint32_t> rank(syms.size(), 0);
  for (std::uint32_t k = 0; k < ids.size(); ++k) {
    rank[ids[k]] = k + 1;
    sorted.push_back(*syms.symbol(ids[k]));
  }
  return rank;
}

// The erased automaton: per rule its outer symbol pair as ranks (first << 32 | second), its
// arguments and its target, states as key numbers.
struct Erased {
  std::vector<std::uint64_t> sym;
  automata_detail::Recorded_rules rules;
};

// The middle track of the productive rules erased.
Erased erase_middle(const Composition_search& search, const Fired_product& m,
                    const std::vector<std::uint8_t>& useful,
                    const std::vector<std::uint32_t>& rank) {
  const std::size_t n = m.keys.size();
  const automata_detail::Recorded_rules& rules = m.rules;
  auto outer = [&](std::uint32_t k) {
    const std::uint32_t rr = m.rule_r[k], sr = m.rule_s[k];
    const std::uint32_t f1 = rr == kNone ? 0 : rank[search.r().left[rr]];
    const std::uint32_t f3 = sr == kNone ? 0 : rank[search.s().right[sr]];
    return (static_cast<std::uint64_t>(f1) << 32) | f3;
  };
  // The states absent-symbol rules reach and those present-symbol rules reach, each closed
  // under the productive epsilon pairs.
  std::vector<std::uint8_t> absent(n, 0), present(n, 0);
  for (std::uint32_t k = 0; k < rules.size(); ++k)
    if (useful[rules.target[k]]) (outer(k) == 0 ? absent : present)[rules.target[k]] = 1;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> forward;
  for (const auto& [p, q] : m.eps)
    if (useful[q]) forward.emplace_back(p, q);
  const automata_detail::Adjacency next = automata_detail::Adjacency::build(n, forward);
  close_marks(absent, next);
  close_marks(present, next);

  Erased out;
  std::vector<std::uint32_t> args;
  std::vector<std::uint8_t> pick; // per position: 0 erased, 1 kept
  for (std::uint32_t k = 0; k < rules.size(); ++k) {
    if (!useful[rules.target[k]]) continue;
    const std::uint64_t f = outer(k);
    if (f == 0) continue;
    const std::uint32_t* xs = rules.args.data() + rules.arg_begin[k];
    const std::uint32_t arity = rules.arity(k);
    // Every choice of erasing (state in `absent`) or keeping (state in `present`) each position.
    pick.assign(arity, 0);
    bool any = true;
    for (std::uint32_t i = 0; i < arity && any; ++i) {
      any = absent[xs[i]] || present[xs[i]];
      pick[i] = absent[xs[i]] ? 0 : 1;
    }
    while (any) {
      args.clear();
      for (std::uint32_t i = 0; i < arity; ++i)
        if (pick[i]) args.push_back(xs[i]);
      out.sym.push_back(f);
      out.rules.args.insert(out.rules.args.end(), args.begin(), args.end());
      out.rules.arg_begin.push_back(static_cast<std::uint32_t>(out.rules.args.size()));
      out.rules.target.push_back(rules.target[k]);
      // Next choice: the last position that can still go from erased to kept, later ones reset.
      std::uint32_t i = arity;
      while (i > 0 && !(pick[i - 1] == 0 && present[xs[i - 1]]))
        --i;
      if (i == 0) break;
      pick[i - 1] = 1;
      for (std::uint32_t j = i; j < arity; ++j)
        pick[j] = absent[xs[j]] ? 0 : 1;
    }
  }
  charge_work(out.rules.size() + out.rules.args.size());
  return out;
}

// The result: the erased automaton trimmed, its states numbered in key order, its rules sorted.
Rr2_reg erased_result(const Composition_search& search, const Fired_product& m,
                      std::size_t& product_rules) {
  const std::size_t n = m.keys.size();
  std::optional<stats::Scope> phase(std::in_place, "rr2_composition.erase");
  // The productive part of the product (every state that fired was reached).
  const std::vector<std::uint8_t> useful = co_reachable(
      n, m.rules, m.eps, m.fin, [](std::uint32_t) { return true; },
      [](std::uint32_t) { return true; });
  product_rules = 0;
  for (std::uint32_t k = 0; k < m.rules.size(); ++k)
    product_rules += useful[m.rules.target[k]];
  std::vector<Symbol> sorted;
  const std::vector<std::uint32_t> rank = symbol_ranks(search.symbols(), sorted);
  const Erased e = erase_middle(search, m, useful, rank);
  phase.emplace("rr2_composition.trim");
  const automata_detail::Recorded_rules& rules = e.rules;

  // Trimming: reached bottom-up through the erased rules and the productive epsilon pairs, then
  // productive on what was reached.
  std::vector<std::uint8_t> eps_in(m.eps.size(), 0);
  for (std::uint32_t x = 0; x < m.eps.size(); ++x)
    eps_in[x] = useful[m.eps[x].second];
  std::vector<std::uint8_t> reached(n, 0);
  {
    std::vector<std::uint32_t> missing(rules.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> waiting, forward;
    std::vector<std::uint32_t> work;
    auto reach = [&](std::uint32_t q) {
      if (!reached[q]) {
        reached[q] = 1;
        work.push_back(q);
      }
    };
    for (std::uint32_t k = 0; k < rules.size(); ++k) {
      missing[k] = rules.arity(k);
      for (std::uint32_t a = rules.arg_begin[k]; a < rules.arg_begin[k + 1]; ++a)
        waiting.emplace_back(rules.args[a], k);
    }
    for (std::uint32_t x = 0; x < m.eps.size(); ++x)
      if (eps_in[x]) forward.emplace_back(m.eps[x].first, m.eps[x].second);
    const automata_detail::Adjacency by_arg = automata_detail::Adjacency::build(n, waiting);
    const automata_detail::Adjacency next = automata_detail::Adjacency::build(n, forward);
    for (std::uint32_t k = 0; k < rules.size(); ++k)
      if (missing[k] == 0) reach(rules.target[k]);
    while (!work.empty()) {
      const std::uint32_t q = work.back();
      work.pop_back();
      for (const std::uint32_t* k = by_arg.begin(q); k != by_arg.end(q); ++k)
        if (--missing[*k] == 0) reach(rules.target[*k]);
      for (const std::uint32_t* p = next.begin(q); p != next.end(q); ++p)
        reach(*p);
    }
  }
  auto rule_reached = [&](std::uint32_t k) {
    for (std::uint32_t a = rules.arg_begin[k]; a < rules.arg_begin[k + 1]; ++a)
      if (!reached[rules.args[a]]) return false;
    return true;
  };
  auto eps_reached = [&](std::uint32_t x) {
    return eps_in[x] && reached[m.eps[x].first] && reached[m.eps[x].second];
  };
  std::vector<std::uint32_t> fin;
  for (std::uint32_t f : m.fin)
    if (useful[f]) fin.push_back(f);
  const std::vector<std::uint8_t> productive =
      co_reachable(n, rules, m.eps, fin, rule_reached, eps_reached);

  // The states the remaining rules and epsilon pairs use, numbered in key order.
  std::vector<std::uint8_t> used(n, 0);
  std::vector<std::uint32_t> kept;
  for (std::uint32_t k = 0; k < rules.size(); ++k)
    if (productive[rules.target[k]] && rule_reached(k)) {
      kept.push_back(k);
      used[rules.target[k]] = 1;
      for (std::uint32_t a = rules.arg_begin[k]; a < rules.arg_begin[k + 1]; ++a)
        used[rules.args[a]] = 1;
    }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> eps;
  for (std::uint32_t x = 0; x < m.eps.size(); ++x)
    if (eps_reached(x) && productive[m.eps[x].second]) {
      eps.push_back(m.eps[x]);
      used[m.eps[x].first] = used[m.eps[x].second] = 1;
    }
  std::vector<std::uint32_t> order;
  for (std::uint32_t q = 0; q < n; ++q)
    if (used[q]) order.push_back(q);
  std::sort(order.begin(), order.end(),
            [&m](std::uint32_t x, std::uint32_t y) { return m.keys[x] < m.keys[y]; });
  std::vector<std::uint32_t> number(n, 0);
  for (std::uint32_t i = 0; i < order.size(); ++i)
    number[order[i]] = i;

  std::vector<Nat> out_fin;
  for (std::uint32_t f : fin)
    if (used[f]) out_fin.emplace_back(number[f]);
  std::vector<std::pair<Nat, Nat>> out_eps;
  for (auto& [p, q] : eps) {
    p = number[p];
    q = number[q];
  }
  std::sort(eps.begin(), eps.end());
  eps.erase(std::unique(eps.begin(), eps.end()), eps.end());
  for (const auto& [p, q] : eps)
    out_eps.emplace_back(Nat(p), Nat(q));

  // Rule order: outer symbols, arguments (a list before its extensions), target.
  auto less = [&](std::uint32_t x, std::uint32_t y) {
    if (e.sym[x] != e.sym[y]) return e.sym[x] < e.sym[y];
    const std::uint32_t nx = rules.arity(x), ny = rules.arity(y);
    const std::uint32_t* px = rules.args.data() + rules.arg_begin[x];
    const std::uint32_t* py = rules.args.data() + rules.arg_begin[y];
    for (std::uint32_t i = 0; i < nx && i < ny; ++i)
      if (px[i] != py[i]) return number[px[i]] < number[py[i]];
    if (nx != ny) return nx < ny;
    return number[rules.target[x]] < number[rules.target[y]];
  };
  auto same = [&](std::uint32_t x, std::uint32_t y) { return !less(x, y) && !less(y, x); };
  phase.emplace("rr2_composition.sort");
  // The same order on one integer per rule when its fields fit in 64 bits: the symbol ranks,
  // each argument's number + 1 padded with 0, the target's number.
  std::uint32_t arity_max = 0;
  for (std::uint32_t k : kept)
    arity_max = std::max(arity_max, rules.arity(k));
  const auto sym_bits = static_cast<unsigned>(std::bit_width(sorted.size()));
  const auto state_bits = static_cast<unsigned>(std::bit_width(order.size()));
  if (2 * sym_bits + (arity_max + 1) * state_bits <= 64) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    keyed.reserve(kept.size());
    for (std::uint32_t k : kept) {
      std::uint64_t key = ((e.sym[k] >> 32) << sym_bits) | (e.sym[k] & 0xffffffffu);
      for (std::uint32_t i = 0; i < arity_max; ++i)
        key = (key << state_bits) |
              (i < rules.arity(k) ? number[rules.args[rules.arg_begin[k] + i]] + 1 : 0);
      keyed.emplace_back((key << state_bits) | number[rules.target[k]], k);
    }
    std::sort(keyed.begin(), keyed.end());
    kept.clear();
    for (std::size_t j = 0; j < keyed.size(); ++j)
      if (j == 0 || keyed[j].first != keyed[j - 1].first) kept.push_back(keyed[j].second);
  } else {
    std::sort(kept.begin(), kept.end(), less);
    kept.erase(std::unique(kept.begin(), kept.end(), same), kept.end());
  }
  phase.emplace("rr2_composition.values");
  std::vector<Ta_rule<Nat, Pair_symbol>> out_rules;
  out_rules.reserve(kept.size());
  auto opt = [&sorted](std::uint64_t r) {
    return r == 0 ? Opt_symbol() : Opt_symbol(sorted[r - 1]);
  };
  Pair_symbol last;
  std::uint64_t last_sym = 0;
  for (std::uint32_t k : kept) {
    if (out_rules.empty() || e.sym[k] != last_sym) {
      last_sym = e.sym[k];
      last = Pair_symbol(opt(last_sym >> 32), opt(last_sym & 0xffffffffu));
    }
    std::vector<Nat> args;
    args.reserve(rules.arity(k));
    for (std::uint32_t a = rules.arg_begin[k]; a < rules.arg_begin[k + 1]; ++a)
      args.emplace_back(number[rules.args[a]]);
    out_rules.push_back(
        Ta_rule<Nat, Pair_symbol>{last, std::move(args), Nat(number[rules.target[k]])});
  }
  std::sort(out_fin.begin(), out_fin.end());
  out_fin.erase(std::unique(out_fin.begin(), out_fin.end()), out_fin.end());
  return make_reg(FSet<Nat>::from_sorted_unique(std::move(out_fin)),
                  TA(FSet<Ta_rule<Nat, Pair_symbol>>::from_sorted_unique(std::move(out_rules)),
                     FSet<std::pair<Nat, Nat>>::from_sorted_unique(std::move(out_eps))));
}

} // namespace

namespace composition_detail {

Rr2_reg rr2_composition(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s,
                        Schedule schedule) {
  stats::Scope scope("rr2_composition");
  std::optional<stats::Scope> phase(std::in_place, "rr2_composition.search");
  Composition_search search(sig, r, s);
  const Fired_product fired = search.run(schedule);
  phase.reset();
  stats::intermediate("rr2_composition.marked", fired.marked, fired.marked);
  stats::intermediate("rr2_composition.reached", fired.keys.size(), fired.rules.size());
  std::size_t product_rules = 0;
  Rr2_reg out = erased_result(search, fired, product_rules);
  stats::intermediate("rr2_composition.product", 0, product_rules);
  scope.size(out.fin.size(), out.ta.rules.size());
  return out;
}

} // namespace composition_detail

Rr2_reg rr2_composition(const Signature& sig, const Rr2_reg& r, const Rr2_reg& s) {
  return composition_detail::rr2_composition(sig, r, s, composition_detail::kDovetailed);
}

} // namespace quorlin::zep
