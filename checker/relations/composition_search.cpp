// The search of the dense composition.
//
// The product's rules are formed on demand (composition_rules.hpp): its states are keys
// (R state or absent, track 3 present, track 1 present, S state or absent) in the order of the
// product's pair states, and its rules are formed on symbol ids and state numbers before any
// `Ta_rule` exists.
//
// Two searches run over the keys, alternating a bounded amount of work each. Top-down from the
// final keys the shared product search marks, one bit per key, every key from which a final key
// is reached: a key is a pair state of two halves, (R state, track 3) and (track 1, S state), and
// its rule pairs are the product's rules into it. Bottom-up the other fires rules from the keys
// reached and records what fired in flat arrays. Each alone can meet a quadratic number of keys
// where the other meets few (deep compositions: the marking meets every pair of depths when the
// first operand's terms synchronise from the leaves, the bottom-up search when the second's do),
// so whichever ends first bounds the other: once the marking has ended the bottom-up search
// enters marked keys only, and once the bottom-up search has ended the marking is dropped. The
// productive part of what fired is the trimmed product, numbered in key order, exactly as the
// product of the two three-track automata would give it; the erasure of the middle track, the
// last trimming and the relabelling then run on it unchanged.
//
// Product rules that differ only in the middle symbol become one rule once the middle track is
// erased, and a product joining R and S on many middle symbols has almost only such rules (a
// ground system: every rewrite sequence through every middle constant). A rule of R or S is
// therefore numbered by its class, everything but the middle symbol, and a product rule is
// recorded only for the first pair of classes (and arities of the outer symbols) that fires: the
// cost of every other pair is one probe in a set of integers, and the recorded product is about
// as large as the result.
#include "checker/relations/composition_search.hpp"

#include "base/pages.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/pair_numbers.hpp"
#include "checker/automata/dense/product_search.hpp"
#include "checker/relations/composition_marking.hpp"
#include "checker/relations/composition_rules.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace quorlin::zep::composition_detail {

std::vector<dense::Sym> symbols_in_order(const dense::Symbol_table& table) {
  std::vector<dense::Sym> ids;
  for (dense::Sym i = 1; i <= table.size(); ++i)
    ids.push_back(i);
  const Compare<Symbol> cs{};
  std::sort(ids.begin(), ids.end(), [&](dense::Sym x, dense::Sym y) {
    return cs(table.symbol(x), table.symbol(y)) == Ordera::Lt;
  });
  return ids;
}

namespace {

using dense::kNone;

// Rules numbered by everything but their middle symbol (outer symbol, arguments, target), in
// 0 .. count-1; `count` itself stands for no rule.
struct Middle_free_classes {
  std::vector<std::uint32_t> of_rule;
  std::uint32_t count = 0;

  std::uint32_t operator()(std::uint32_t rule) const {
    return rule == kNone ? count : of_rule[rule];
  }
};

// The rules' outer symbol is on track `outer`.
Middle_free_classes middle_free_classes(const dense::Dense_ta& t, std::size_t outer) {
  std::vector<std::uint32_t> order(t.rule_count());
  for (std::uint32_t x = 0; x < t.rule_count(); ++x)
    order[x] = x;
  auto less = [&](std::uint32_t x, std::uint32_t y) {
    if (t.sym(x)[outer] != t.sym(y)[outer]) return t.sym(x)[outer] < t.sym(y)[outer];
    if (t.targets()[x] != t.targets()[y]) return t.targets()[x] < t.targets()[y];
    return std::lexicographical_compare(t.args_of(x).begin(), t.args_of(x).end(),
                                        t.args_of(y).begin(), t.args_of(y).end());
  };
  std::sort(order.begin(), order.end(), less);
  Middle_free_classes c;
  c.of_rule.resize(t.rule_count());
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
constexpr std::uint64_t kDenseKeyMarksUpTo = std::uint64_t{1} << 26;   // bits: 8 MB
constexpr std::uint64_t kDenseKeyNumbersUpTo = std::uint64_t{1} << 20; // numbers: 4 MB
// Work units of a key the bottom-up search reaches: a hash entry and the rules it takes part in,
// against a marking step that is mostly one comparison.
constexpr std::size_t kReachCost = 8;
constexpr std::size_t kMarkIndex = std::size_t{1} << 23; // marked keys listed at most
constexpr std::size_t kNoBound = std::numeric_limits<std::size_t>::max();

// A set of keys in 0 .. space-1: one bit per key while that stays small, a hash set of the keys
// met otherwise.
dense::Pair_numbers key_set(std::uint64_t space) {
  return dense::Pair_numbers(space, false, kDenseKeyMarksUpTo);
}

// The arities each symbol of the table has in the signature, by symbol entry (ascending, as the
// signature lists them); found by walking both in symbol order.
std::vector<std::vector<std::uint32_t>> signature_arities(const Signature& sig,
                                                          const dense::Symbol_table& table) {
  const std::vector<dense::Sym> ids = symbols_in_order(table);
  const Compare<Symbol> cs{};
  std::vector<std::vector<std::uint32_t>> arities(table.size() + 1);
  auto id = ids.begin();
  for (const auto& [f, k] : sig.elements()) {
    while (id != ids.end() && cs(table.symbol(*id), f) == Ordera::Lt)
      ++id;
    if (id == ids.end()) break;
    if (cs(table.symbol(*id), f) == Ordera::Eqa)
      arities[*id].push_back(static_cast<std::uint32_t>(k.to_size()));
  }
  return arities;
}
} // namespace

Product_rules::Product_rules(const Signature& sig, const dense::Dense_ta& r,
                             const dense::Dense_ta& s)
    : r_(r), s_(s), space_{static_cast<std::uint64_t>(s.states()) + 1},
      arities_(signature_arities(sig, *r.table())), sig_empty_(sig.empty()) {
  for (const auto& ks : arities_) {
    while ((std::size_t{1} << choice_bits_) < ks.size())
      ++choice_bits_;
    for (std::uint32_t k : ks)
      max_arity_ = std::max(max_arity_, k);
  }
  for (std::uint32_t x = 0; x < r_.rule_count(); ++x)
    max_arity_ = std::max(max_arity_, arity32(r_, x));
  for (std::uint32_t y = 0; y < s_.rule_count(); ++y)
    max_arity_ = std::max(max_arity_, arity32(s_, y));
}

namespace {

class Composition_search {
public:
  // R and S are two-track automata over one symbol table.
  Composition_search(const Signature& sig, const dense::Dense_ta& r, const dense::Dense_ta& s)
      : rules_(sig, r, s), r_(r), s_(s), space_(rules_.space()),
        ids_(rules_.size(), true, kDenseKeyNumbersUpTo), r_class_(middle_free_classes(r_, 0)),
        s_class_(middle_free_classes(s_, 1)), match_(rules_) {
    fired_ = key_set((static_cast<std::uint64_t>(r_class_.count) + 1) * (s_class_.count + 1) *
                     rules_.choices() * rules_.choices());
    // Both operands' rules by (argument state, position, middle symbol) and by (middle symbol,
    // arity).
    r_by_arg_ = by_arg(r_, 1);
    s_by_arg_ = by_arg(s_, 0);
    r_by_mid_ = by_middle(r_, 1);
    s_by_mid_ = by_middle(s_, 0);
    r_eps_ = edges_of(r_);
    s_eps_ = edges_of(s_);
    reached_by_r_.resize(r_.states() + 1);
    charge_work(4 * (r_.rule_count() + s_.rule_count()));
    marking_.emplace(match_, space_.x_halves(r_.states()), space_.y_halves(), &match_.eps_back_x(),
                     &match_.eps_back_y(), dense::Search_record::marks_only);
  }
  Composition_search(const Composition_search&) = delete;
  Composition_search& operator=(const Composition_search&) = delete;

  // The two searches alternate, `slice` units of work each, until the bottom-up one ends. Once
  // the marking has ended, the bottom-up search enters marked keys only; before, it enters every
  // key it reaches, and the productive trimming drops what the marking would have kept out.
  Fired_product run(composition_detail::Schedule schedule, const Checkpoint& checkpoint) {
    pair_up_from_ = schedule.pair_up_from;
    if (!rules_.sig_empty())
      for (std::uint32_t p : r_.finals())
        for (std::uint32_t q : s_.finals())
          marking_->start(space_.x_half(p + 1, true), space_.y_half(true, q + 1));
    // A turn ends only between keys, and one key can cost far more than a slice (a key of an
    // absent side meets every rule of the other): each side's next turn is as long as the work
    // the other side's last turn did, so the two advance at the same real pace.
    bool up_turn = schedule.bottom_up_first, up_done = false;
    std::size_t owed = schedule.slice;
    while (!up_done) {
      used_ = 0;
      if (up_turn || marking_done_) {
        up_done = bottom_up(std::max(schedule.slice, owed));
        if (!up_done && checkpoint && checkpoint(out_)) {
          out_.stopped = true;
          return std::move(out_);
        }
      } else {
        const std::size_t before = marking_->work_done();
        marking_done_ = marking_->run(std::max(schedule.slice, owed));
        used_ = marking_->work_done() - before;
        if (marking_done_) index_marked();
      }
      owed = used_;
      up_turn = !up_turn;
    }
    if (!rules_.sig_empty())
      for (std::uint32_t p : r_.finals())
        for (std::uint32_t q : s_.finals())
          if (std::uint32_t f = ids_.find(space_.key(p + 1, true, true, q + 1)); f != kNone)
            out_.fin.push_back(f);
    out_.marked = marking_->count();
    return std::move(out_);
  }

private:
  // Lists the finished marking's keys by R state + 1 (0: absent), each list in the order the
  // marking met them, unless there are too many: a marking this large costs more kept as lists
  // than the pairs it would save. Built once the marking has ended, the only time it is read: a
  // marking the bottom-up search outruns (deep chains, where it meets every pair of depths)
  // never pays for it.
  void index_marked() {
    const dense::Pair_states& marked = marking_->pairs();
    marked_indexed_ = marked.size() < kMarkIndex;
    if (!marked_indexed_) return;
    marked_by_r_ = dense::Lists::build(r_.states() + 1, [&marked](const auto& add) {
      for (std::uint32_t id = 0; id < marked.size(); ++id)
        add((marked.halves(id).first + 1) / 2, id);
    });
  }

  // The middle symbol of a rule is on track `mid`. Ordered by stable counting passes, not by
  // comparison: a rule of arity n has n entries, and a few thousand rules of a few thousand
  // arguments (one step at each position of a wide symbol) made sorting them most of a run.
  // Entries are met in (middle symbol, rule) order and placed by (state, position) at once
  // while there are few such pairs, else by position, then by state; the fresh memory written
  // is the run's cost, so the second pass is avoided where it can be.
  static std::vector<Rule_index_entry> by_arg(const dense::Dense_ta& t, std::size_t mid) {
    const dense::Lists by_mid =
        dense::Lists::build((t.table() ? t.table()->size() : 0) + 1, [&t, mid](const auto& add) {
          for (std::uint32_t x = 0; x < t.rule_count(); ++x)
            add(t.sym(x)[mid], x);
        });
    auto each_entry = [&](const auto& put) {
      for (std::size_t m = 0; m + 1 < by_mid.begin.size(); ++m)
        for (const std::uint32_t* x = by_mid.first(m); x != by_mid.last(m); ++x)
          for (std::uint32_t i = 0; i < t.arity(*x); ++i)
            put(Rule_index_entry{t.args_of(*x)[i], i, t.sym(*x)[mid], *x});
    };
    std::uint64_t width = 0;
    for (std::uint32_t x = 0; x < t.rule_count(); ++x)
      width = std::max<std::uint64_t>(width, t.arity(x));
    std::vector<Rule_index_entry> out;
    if (std::uint64_t{t.states()} * width <= t.all_args().size()) {
      place_by(
          out, t.states() * width, [width](const Rule_index_entry& e) { return e.a * width + e.b; },
          each_entry);
      return out;
    }
    std::vector<Rule_index_entry> by_position;
    place_by(
        by_position, width, [](const Rule_index_entry& e) { return e.b; }, each_entry);
    place_by(
        out, t.states(), [](const Rule_index_entry& e) { return e.a; },
        [&](const auto& put) {
          for (const Rule_index_entry& e : by_position)
            put(e);
        });
    return out;
  }
  // `out` as the entries `each` gives, stably ordered by key(e) in 0 .. keys-1.
  template <class Key, class Each>
  static void place_by(std::vector<Rule_index_entry>& out, std::uint64_t keys, const Key& key,
                       const Each& each) {
    std::vector<std::size_t> at(keys + 1, 0);
    each([&](const Rule_index_entry& e) { ++at[key(e) + 1]; });
    for (std::size_t k = 0; k < keys; ++k)
      at[k + 1] += at[k];
    out.reserve(at[keys]);
    populate_large(out.data(), at[keys] * sizeof(Rule_index_entry));
    out.resize(at[keys]);
    each([&](const Rule_index_entry& e) { out[at[key(e)]++] = e; });
  }
  static std::vector<Rule_index_entry> by_middle(const dense::Dense_ta& t, std::size_t mid) {
    std::vector<Rule_index_entry> out;
    for (std::uint32_t x = 0; x < t.rule_count(); ++x)
      out.push_back(Rule_index_entry{t.sym(x)[mid], arity32(t, x), 0, x});
    std::sort(out.begin(), out.end());
    return out;
  }
  static dense::Lists edges_of(const dense::Dense_ta& t) {
    return dense::Lists::build(t.states(), [&t](const auto& add) {
      for (const auto& [p, q] : t.eps())
        add(p, q);
    });
  }

  bool is_marked(std::uint64_t key) const {
    const auto [x, y] = space_.halves(key);
    return marking_->pairs().contains(x, y);
  }
  // Whether the bottom-up search may enter `key`: a key the finished marking left out is never
  // productive.
  bool admitted(std::uint64_t key) const { return !marking_done_ || is_marked(key); }
  void spend(std::size_t units) {
    budget_ -= std::min(budget_, units);
    used_ += units;
  }

  // ---- Bottom-up, recording the rules that fire.

  std::uint32_t reach(std::uint64_t key) {
    auto [id, fresh] = ids_.insert(key, static_cast<std::uint32_t>(out_.keys.size()));
    if (fresh) {
      spend(kReachCost);
      reached_by_r_[space_.r(key)].push_back(static_cast<std::uint32_t>(out_.keys.size()));
      out_.keys.push_back(key);
      out_.fired.add_states(1);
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
        rules_.choices() * rules_.choices();
    rules_.for_each_arity(
        rr, sr, [&](std::uint32_t k1, std::uint32_t k3, std::uint32_t n, std::uint32_t choice) {
          if (i == kNone ? n != 0 : (i >= n || rules_.arg_key(rr, sr, k1, k3, i) != x)) return;
          const std::uint64_t once = classes + choice;
          if (fired_.find(once) != kNone) return;
          const std::uint64_t t = rules_.target_key(rr, sr);
          if (!admitted(t)) return;
          args_.clear();
          for (std::uint32_t m = 0; m < n; ++m) {
            const std::uint32_t id = ids_.find(rules_.arg_key(rr, sr, k1, k3, m));
            if (id == kNone) return;
            args_.push_back(id);
          }
          fired_.insert(once, 0);
          const std::uint32_t target = reach(t);
          out_.rule_r.push_back(rr);
          out_.rule_s.push_back(sr);
          for (const std::uint32_t q : args_)
            out_.fired.push_arg(q);
          out_.fired.close_rule(target);
          charge_work(n + 1);
        });
  }
  // Tries the R rules [r0, r1) with the S rules [s0, s1), all taking x at position i with one
  // middle symbol. A state shared by many rules of both sides (the second argument of every
  // rule of a deep left comb) makes the two lists long and almost every pair fail: its target
  // lies outside the finished marking, or another argument is not reached yet. Each R rule
  // then takes its partners through whichever is shorter, the marked keys of its target's R
  // state or the reached keys of its other argument's R state; a pair that fires is among them.
  void pair_up(const Rule_index_entry* r0, const Rule_index_entry* r1, const Rule_index_entry* s0,
               const Rule_index_entry* s1, std::uint64_t x, std::uint32_t i) {
    const auto nr = static_cast<std::size_t>(r1 - r0), ns = static_cast<std::size_t>(s1 - s0);
    if (nr < pair_up_from_ || ns < pair_up_from_) {
      for (const Rule_index_entry* e = r0; e != r1; ++e)
        for (const Rule_index_entry* f = s0; f != s1; ++f)
          try_fire(e->rule, f->rule, x, i);
      return;
    }
    // The S rules by target, and by their argument at the other position j (those too short
    // to have one listed apart, under kNone).
    const std::uint32_t j = i == 0 ? 1 : 0;
    by_target_.clear();
    by_other_.clear();
    for (const Rule_index_entry* f = s0; f != s1; ++f) {
      const std::uint32_t y = f->rule;
      by_target_.emplace_back(s_.targets()[y], y);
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
    for (const Rule_index_entry* e = r0; e != r1; ++e) {
      const std::uint32_t rr = e->rule;
      const std::size_t by_mark =
          marking_done_ && marked_indexed_ ? marked_by_r_.size(r_.targets()[rr] + 1) : kNoBound;
      const std::size_t by_reach =
          j < r_.arity(rr) ? reached_by_r_[r_.args_of(rr)[j] + 1].size() : kNoBound;
      spend(1);
      if (std::min(by_mark, by_reach) >= ns) {
        for (const Rule_index_entry* f = s0; f != s1; ++f)
          try_fire(rr, f->rule, x, i);
      } else if (by_mark <= by_reach) {
        // Keys of one S state differ in their track bits only: each S state once.
        std::uint32_t last = kNone;
        const dense::Pair_states& marked = marking_->pairs();
        const std::uint32_t* first = marked_by_r_.first(r_.targets()[rr] + 1);
        for (const std::uint32_t* m = first; m != marked_by_r_.last(r_.targets()[rr] + 1); ++m) {
          const auto [mx, my] = marked.halves(*m);
          const std::uint32_t q = space_.s(space_.of_halves(mx, my));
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
  void short_rules(const std::vector<Rule_index_entry>& by_mid, std::uint32_t mid, std::uint32_t i,
                   const F& f) const {
    f(kNone);
    const Rule_index_entry lo{mid, 0, 0, 0}, hi{mid, i + 1, 0, 0};
    for (auto it = std::lower_bound(by_mid.begin(), by_mid.end(), lo);
         it != by_mid.end() && *it < hi; ++it)
      f(it->rule);
  }
  // Rules with the R rule rr (none when rr is R's size) when its arity is at most i, and an S
  // rule (or none) of one middle symbol and arity at most i, fired as try_fire(x, at) does. With
  // i = 0 and at = kNone: constants of each side (or none) with one middle symbol.
  void fire_short(std::uint32_t rr, std::uint32_t i, std::uint64_t x, std::uint32_t at) {
    const std::uint32_t left_rule = rr == r_.rule_count() ? kNone : rr;
    if (left_rule != kNone && r_.arity(left_rule) > i) return;
    short_rules(s_by_mid_, rules_.mid_r(left_rule), i,
                [&](std::uint32_t sr) { try_fire(left_rule, sr, x, at); });
  }
  // The rules that take the key numbered `id` as an argument, and its epsilon moves.
  void expand(std::uint32_t id) {
    const std::uint64_t x = out_.keys[id];
    if (!admitted(x)) return;
    const std::uint32_t rs = space_.r(x), ss = space_.s(x);
    const bool t3 = space_.t3(x), t1 = space_.t1(x);
    auto follow = [&](std::uint64_t y) {
      if (admitted(y)) out_.fired.add_eps(id, reach(y));
    };
    if (rs > 0)
      for (const std::uint32_t* p = r_eps_.first(rs - 1); p != r_eps_.last(rs - 1); ++p)
        follow(space_.key(*p + 1, t3, t1, ss));
    if (ss > 0)
      for (const std::uint32_t* q = s_eps_.first(ss - 1); q != s_eps_.last(ss - 1); ++q)
        follow(space_.key(rs, t3, t1, *q + 1));
    // Rules that take x at position i. A present side's rule takes its state there; an absent
    // side's rule is none or a rule shorter than i + 1.
    for (std::uint32_t i = 0; i < rules_.max_arity(); ++i) {
      if (rs > 0 && ss > 0) {
        auto [r0, r1] = entry_range(r_by_arg_, rs - 1, i, kNone);
        for (const Rule_index_entry* e = r0; e != r1;) {
          const Rule_index_entry* group = e;
          while (e != r1 && e->c == group->c)
            ++e;
          auto [s0, s1] = entry_range(s_by_arg_, ss - 1, i, group->c);
          pair_up(group, e, s0, s1, x, i);
        }
      } else if (rs > 0) {
        auto [r0, r1] = entry_range(r_by_arg_, rs - 1, i, kNone);
        for (const Rule_index_entry* e = r0; e != r1; ++e)
          short_rules(s_by_mid_, e->c, i, [&](std::uint32_t sr) { try_fire(e->rule, sr, x, i); });
      } else if (ss > 0) {
        auto [s0, s1] = entry_range(s_by_arg_, ss - 1, i, kNone);
        for (const Rule_index_entry* f = s0; f != s1; ++f)
          short_rules(r_by_mid_, f->c, i, [&](std::uint32_t rr) { try_fire(rr, f->rule, x, i); });
      } else {
        for (std::uint32_t rr = 0; rr <= r_.rule_count(); ++rr)
          fire_short(rr, i, x, i);
      }
    }
  }
  // Searches for at most about `slice` units of work; whether the search has ended.
  bool bottom_up(std::size_t slice) {
    budget_ = slice;
    for (;;) {
      if (next_constant_ > r_.rule_count() && next_key_ == out_.keys.size()) return true;
      if (budget_ == 0) return false;
      spend(1);
      if (next_constant_ <= r_.rule_count())
        fire_short(next_constant_++, 0, 0, kNone);
      else
        expand(next_key_++);
    }
  }

  Product_rules rules_;
  const dense::Dense_ta& r_;
  const dense::Dense_ta& s_;
  Key_space space_;
  dense::Pair_numbers ids_;
  Middle_free_classes r_class_, s_class_;
  dense::Pair_numbers fired_{0}; // class pairs (and arity choices) that fired
  Marking_match match_;
  std::optional<dense::Product_search<Marking_match>> marking_;
  bool marking_done_ = false;
  // Lists of rules sharing an argument shorter than this are paired directly.
  std::size_t pair_up_from_ = 16;
  std::uint32_t next_constant_ = 0, next_key_ = 0;
  std::size_t budget_ = 0;
  std::size_t used_ = 0; // work done in the current turn, past its budget too
  std::vector<std::uint32_t> args_;
  std::vector<Rule_index_entry> r_by_arg_, s_by_arg_, r_by_mid_, s_by_mid_;
  dense::Lists r_eps_, s_eps_;
  // The finished marking's pair states and the numbers of reached keys, by their R state + 1
  // (0: absent).
  dense::Lists marked_by_r_;
  bool marked_indexed_ = false;
  std::vector<std::vector<std::uint32_t>> reached_by_r_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> by_target_, by_other_;
  Fired_product out_;
};

} // namespace

Fired_product fire_product(const Signature& sig, const dense::Dense_ta& r, const dense::Dense_ta& s,
                           Schedule schedule, const Checkpoint& checkpoint) {
  return Composition_search(sig, r, s).run(schedule, checkpoint);
}

} // namespace quorlin::zep::composition_detail
