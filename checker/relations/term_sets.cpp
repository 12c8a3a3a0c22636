#include "checker/relations/term_sets.hpp"

#include "base/stats.hpp"

#include "checker/automata/bot_term.hpp"
#include "checker/automata/disjoint_union.hpp"
#include "checker/automata/eps_closure.hpp"
#include "checker/automata/erase.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/trim.hpp"
#include "checker/relations/difference.hpp"
#include "checker/relations/subset.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

using Id = std::uint32_t;
using Rule = Ta_rule<Nat, Symbol>;
using Nat_pairs = FSet<std::pair<Nat, Nat>>;

// ---- Normal forms ---------------------------------------------------------------------------
//
// A term's state is the join of the proper subterm patterns of the left sides that lie below it.
// For a symbol f of arity n, what an argument in state q contributes at position i is the set of
// f-patterns (holes, then left sides) whose i-th argument lies below q: its "value" there. The
// node's patterns are the intersection of its arguments' values; a left side among them blocks
// the node, otherwise the node goes to the join of the holes among them. Values are computed from
// the interned patterns' "below" sets (memoised per pattern, from the arguments' answers), and the
// rules are found position by position: at each position the states fall into classes by their
// value restricted to the patterns still possible, and once none is possible the remaining
// arguments do not matter. A path of classes whose tuples are few is written out tuple by tuple
// (which gives the one-rule-per-tuple automaton on small inputs); a larger class becomes one
// state of its own, reached by an epsilon pair from each member.

using Pid = Pattern_dag::Id;
using Set = std::vector<std::uint32_t>; // sorted, duplicate-free

// a and b in common; a null `a` stands for every pattern. The smaller side is looked up in the
// larger by binary search when their sizes differ much.
Set intersect(const Set* a, const Set& b) {
  if (!a) return b;
  Set out;
  const Set& small = a->size() <= b.size() ? *a : b;
  const Set& large = a->size() <= b.size() ? b : *a;
  if (small.size() * 16 < large.size()) {
    for (std::uint32_t x : small)
      if (std::binary_search(large.begin(), large.end(), x)) out.push_back(x);
    return out;
  }
  std::set_intersection(a->begin(), a->end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

struct Set_hash {
  std::size_t operator()(const Set& b) const noexcept {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ b.size();
    for (std::uint32_t w : b) {
      h ^= w + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      h *= 0xff51afd7ed558ccdULL;
    }
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

// Interned sets, numbered in the order first seen; a set keeps its address. Each set is stored
// once: the index holds numbers and looks a set up by its contents.
class Set_ids {
public:
  Set_ids()
      : sets_(std::make_unique<Store>()), ids_(16, By_id_hash{sets_.get()}, By_id_eq{sets_.get()}) {
  }

  std::pair<Id, bool> insert(const Set& s) {
    if (auto it = ids_.find(s); it != ids_.end()) return {*it, false};
    const auto id = static_cast<Id>(sets_->sets.size());
    sets_->sets.push_back(s);
    sets_->hashes.push_back(Set_hash{}(s));
    ids_.insert(id);
    return {id, true};
  }
  const Set& operator[](Id i) const { return sets_->sets[i]; }
  std::size_t size() const noexcept { return sets_->sets.size(); }

private:
  struct Store {
    std::deque<Set> sets;
    std::vector<std::size_t> hashes;
  };
  struct By_id_hash {
    using is_transparent = void;
    const Store* store;
    std::size_t operator()(Id i) const noexcept { return store->hashes[i]; }
    std::size_t operator()(const Set& x) const noexcept { return Set_hash{}(x); }
  };
  struct By_id_eq {
    using is_transparent = void;
    const Store* store;
    bool operator()(Id a, Id b) const noexcept { return a == b; }
    bool operator()(const Set& x, Id b) const noexcept { return x == store->sets[b]; }
    bool operator()(Id a, const Set& y) const noexcept { return store->sets[a] == y; }
  };

  std::unique_ptr<Store> sets_; // on the heap: the index points at it across moves
  std::unordered_set<Id, By_id_hash, By_id_eq> ids_;
};

struct Nf_group {
  Symbol sym;
  std::size_t arity = 0;
  std::vector<Pid> pats; // holes with this head, then left sides with this head
  std::size_t holes = 0; // pats[0 .. holes) are holes
  std::size_t slot0 = 0; // the first of this group's argument slots
};

class Nf_builder {
public:
  Nf_builder(const Signature& sig, const FSet<Trs_rule>& rules, std::size_t expand_limit)
      : expand_limit_(expand_limit) {
    std::vector<Pid> hole_list, blocks;
    for (const auto& r : rules.elements()) {
      if (r.first.is_var()) {
        blocked_everywhere_ = true;
        continue;
      }
      std::vector<Pid> pos;
      blocks.push_back(dag_.of_term(r.first, &pos));
      hole_list.insert(hole_list.end(), pos.begin() + 1, pos.end());
    }
    std::sort(hole_list.begin(), hole_list.end());
    hole_list.erase(std::unique(hole_list.begin(), hole_list.end()), hole_list.end());
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    is_hole_.assign(dag_.size(), 0);
    // Holes indexed by their first argument other than Bot (position, pattern); those with
    // only Bot arguments by head.
    for (Pid h : hole_list) {
      is_hole_[h] = 1;
      const auto as = dag_.args(h);
      std::size_t i = 0;
      while (i < as.size() && as[i] == Pattern_dag::bot())
        ++i;
      if (i < as.size())
        by_first_proper_arg_[(static_cast<std::uint64_t>(as[i]) << 32) | i].push_back(h);
      else if (!as.empty())
        all_bot_hole_.emplace(head_key(h), h);
    }
    // Groups in signature order; patterns indexed by (symbol, arity).
    std::unordered_map<std::uint64_t, std::size_t> group_of;
    for (const auto& [f, n] : sig.elements()) {
      Nf_group g;
      g.sym = f;
      g.arity = n.to_size();
      g.slot0 = slots_;
      slots_ += g.arity;
      const std::int64_t fi = dag_.symbol_index(f);
      if (fi >= 0)
        group_of.emplace((static_cast<std::uint64_t>(fi) << 32) | g.arity, groups_.size());
      groups_.push_back(std::move(g));
    }
    auto add = [&](Pid p) {
      auto it = group_of.find((static_cast<std::uint64_t>(dag_.sym_id(p)) << 32) | dag_.arity(p));
      if (it != group_of.end()) groups_[it->second].pats.push_back(p);
    };
    for (Pid h : hole_list)
      add(h);
    for (auto& g : groups_)
      g.holes = g.pats.size();
    for (Pid b : blocks)
      add(b);
    users_.resize(slots_);
    for (const auto& g : groups_)
      for (std::size_t j = 0; j < g.pats.size(); ++j)
        for (std::size_t i = 0; i < g.arity; ++i)
          users_[g.slot0 + i][dag_.args(g.pats[j])[i]].push_back(static_cast<std::uint32_t>(j));
    slot_values_.resize(slots_);
    value_index_.resize(slots_);
    for (const auto& g : groups_)
      for (std::size_t i = 0; i < g.arity; ++i)
        value_index_[g.slot0 + i].resize(g.pats.size());
    value_of_key_.resize(slots_);
    value_seen_.resize(slots_);
  }

  Rr1_reg build() {
    stats::Scope scope("nf_reg");
    if (blocked_everywhere_) return Rr1_reg{};
    find_states();
    if (states_.empty()) return make_reg(FSet<Nat>(), TA(FSet<Rule>(), Nat_pairs()));
    Rr1_reg out = emit_rules();
    scope.size(out.fin.size(), out.ta.rules.size());
    return out;
  }

private:
  // ---- Patterns below a pattern

  std::uint64_t head_key(Pid p) const {
    return (static_cast<std::uint64_t>(dag_.sym_id(p)) << 32) | dag_.arity(p);
  }

  // The holes (and Bot) that lie below pattern t, from its arguments' answers; memoised.
  const Set& below(Pid root) {
    if (below_.size() < dag_.size()) {
      below_.resize(dag_.size());
      below_done_.resize(dag_.size(), 0);
    }
    std::vector<Pid> stack{root};
    while (!stack.empty()) {
      const Pid t = stack.back();
      if (below_done_[t]) {
        stack.pop_back();
        continue;
      }
      bool ready = true;
      for (Pid a : dag_.args(t))
        if (!below_done_[a]) {
          stack.push_back(a);
          ready = false;
        }
      if (!ready) continue;
      stack.pop_back();
      Set b{Pattern_dag::bot()};
      const auto ts = dag_.args(t);
      if (t != Pattern_dag::bot() && ts.empty()) {
        if (t < is_hole_.size() && is_hole_[t]) b.push_back(t);
      } else if (!ts.empty()) {
        // A hole f(p1, ..., pn) lies below f(t1, ..., tn) when every pi lies below ti; each
        // hole is met once, at its first argument other than Bot.
        auto check = [&](Pid p) {
          if (dag_.sym_id(p) != dag_.sym_id(t) || dag_.arity(p) != ts.size()) return;
          for (std::size_t i = 0; i < ts.size(); ++i) {
            const Set& bi = below_[ts[i]];
            if (!std::binary_search(bi.begin(), bi.end(), dag_.args(p)[i])) return;
          }
          b.push_back(p);
        };
        if (auto it = all_bot_hole_.find(head_key(t)); it != all_bot_hole_.end()) check(it->second);
        for (std::size_t i = 0; i < ts.size(); ++i)
          for (Pid x : below_[ts[i]]) {
            if (x == Pattern_dag::bot()) continue;
            auto it = by_first_proper_arg_.find((static_cast<std::uint64_t>(x) << 32) | i);
            if (it == by_first_proper_arg_.end()) continue;
            for (Pid p : it->second)
              check(p);
          }
        std::sort(b.begin(), b.end());
        b.erase(std::unique(b.begin(), b.end()), b.end());
      }
      below_[t] = std::move(b);
      below_done_[t] = 1;
    }
    return below_[root];
  }

  // ---- States

  // The state of a node whose possible patterns are r (group g), or `none` when a left side
  // blocks it.
  Id outcome(const Nf_group& g, const Set& r) {
    if (!r.empty() && r.back() >= g.holes) return none;
    Pid join = Pattern_dag::bot();
    for (std::uint32_t j : r)
      join = dag_.sup(join, g.pats[j]);
    return state(join);
  }

  Id state(Pid p) {
    auto [it, fresh] = state_of_.try_emplace(p, static_cast<Id>(states_.size()));
    if (!fresh) return it->second;
    const Id q = it->second;
    states_.push_back(p);
    value_.resize(value_.size() + slots_);
    fresh_.resize(fresh_.size() + slots_);
    const Set& bp = below(p);
    for (const auto& g : groups_) {
      if (g.pats.empty()) continue;
      for (std::size_t i = 0; i < g.arity; ++i) {
        const std::size_t s = g.slot0 + i;
        // The value depends only on which of the slot's argument patterns lie below p.
        key_.clear();
        for (Pid x : bp)
          if (users_[s].count(x)) key_.push_back(x);
        auto kit = value_of_key_[s].find(key_);
        if (kit == value_of_key_[s].end()) {
          kit = value_of_key_[s].emplace(key_, 0).first;
          Set v;
          for (Pid x : key_) {
            const auto& us = users_[s].at(x);
            v.insert(v.end(), us.begin(), us.end());
          }
          std::sort(v.begin(), v.end());
          v.erase(std::unique(v.begin(), v.end()), v.end());
          const auto [vid, fresh_value] = slot_values_[s].insert(v);
          kit->second = vid;
          if (fresh_value)
            for (std::uint32_t j : v)
              value_index_[s][j].push_back(vid);
        }
        const Id id = kit->second;
        if (value_seen_[s].size() <= id) value_seen_[s].resize(id + 1, 0);
        value_[q * slots_ + s] = id;
        fresh_[q * slots_ + s] = !value_seen_[s][id];
        value_seen_[s][id] = 1;
      }
    }
    work_.push_back(q);
    return q;
  }

  // The search over positions: `options(k, r)` lists the choices at position k as (patterns
  // still possible, payload), r null at position 0 where every pattern is possible; `leaf(path, k,
  // r)` receives a complete choice (k == arity) or one after which no pattern is possible (the
  // remaining positions are free).
  struct Option {
    Set own;
    const Set* shared; // when set, the patterns still possible (else `own`)
    Id payload;
    const Set& r() const { return shared ? *shared : own; }
  };
  template <class Options, class Leaf>
  void walk(const Nf_group& g, const Options& options, const Leaf& leaf) {
    Set all(g.arity == 0 ? g.pats.size() : 0);
    for (std::uint32_t j = 0; j < all.size(); ++j)
      all[j] = j;
    std::vector<Id> path;
    if (g.pats.empty() || g.arity == 0) {
      leaf(path, 0, all);
      return;
    }
    struct Frame {
      std::vector<Option> opts;
      std::size_t next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{options(0, nullptr), 0});
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next == f.opts.size()) {
        stack.pop_back();
        if (!path.empty()) path.pop_back();
        continue;
      }
      const Option& o = f.opts[f.next++];
      path.push_back(o.payload);
      const std::size_t k = path.size();
      if (o.r().empty() || k == g.arity) {
        leaf(path, k, o.r());
        path.pop_back();
        continue;
      }
      std::vector<Option> next = options(k, &o.r());
      stack.push_back(Frame{std::move(next), 0});
    }
  }

  // The reachable states, in the order found. A state x is processed once: for every group and
  // every position where x brings a value not seen there before, the tuples with that value at
  // that position and any known values elsewhere (every tuple of values is met when its last
  // value first appears).
  void find_states() {
    for (std::size_t gi = 0; gi < groups_.size(); ++gi) {
      const Nf_group& g = groups_[gi];
      if (g.arity == 0)
        walk(g, no_options,
             [&](const std::vector<Id>&, std::size_t, const Set& r) { outcome(g, r); });
    }
    bool free_groups_done = false;
    for (std::size_t next = 0; next < work_.size(); ++next) {
      const Id x = work_[next];
      if (!free_groups_done) {
        // Symbols without patterns: every node is a normal form matching nothing.
        free_groups_done = true;
        for (const auto& g : groups_)
          if (g.arity > 0 && g.pats.empty()) state(Pattern_dag::bot());
      }
      for (const auto& g : groups_) {
        if (g.arity == 0 || g.pats.empty()) continue;
        for (std::size_t fixed = 0; fixed < g.arity; ++fixed) {
          if (!fresh_[x * slots_ + g.slot0 + fixed]) continue;
          const Id fixed_value = value_[x * slots_ + g.slot0 + fixed];
          auto options = [&](std::size_t k, const Set* r) {
            const Set_ids& vals = slot_values_[g.slot0 + k];
            std::vector<Option> out;
            if (k == fixed) {
              if (!r)
                out.push_back(Option{{}, &vals[fixed_value], fixed_value});
              else
                out.push_back(Option{intersect(r, vals[fixed_value]), nullptr, fixed_value});
            } else if (!r) { // distinct values stay distinct
              for (Id v = 0; v < vals.size(); ++v)
                out.push_back(Option{{}, &vals[v], v});
            } else {
              split_values(g.slot0 + k, *r);
              for (Part& p : parts_)
                out.push_back(Option{std::move(p.rv), nullptr, p.first});
            }
            return out;
          };
          walk(g, options,
               [&](const std::vector<Id>&, std::size_t, const Set& r) { outcome(g, r); });
        }
      }
    }
  }

  static std::vector<Option> no_options(std::size_t, const Set*) { return {}; }

  // The values of slot s grouped by the patterns of r they hold (`rv`), each part listed at its
  // first value, into `parts_`. Only the values holding some pattern of r are visited, through
  // the index; all the others form one part with `rv` empty (`rest`, its `values` left empty).
  struct Part {
    Set rv;
    Id first = 0;
    std::vector<Id> values; // ascending; for the rest part, empty
    bool rest = false;
  };
  void split_values(std::size_t s, const Set& r) {
    parts_.clear();
    hits_.clear();
    for (std::uint32_t j : r)
      for (Id v : value_index_[s][j])
        hits_.emplace_back(v, j);
    std::sort(hits_.begin(), hits_.end());
    part_of_.clear();
    Id rest_first = 0; // the least value holding no pattern of r
    for (std::size_t i = 0; i < hits_.size();) {
      const Id v = hits_[i].first;
      Set rv;
      for (; i < hits_.size() && hits_[i].first == v; ++i)
        rv.push_back(hits_[i].second);
      if (v == rest_first) ++rest_first;
      auto [it, fresh] = part_of_.try_emplace(std::move(rv), parts_.size());
      if (fresh) parts_.push_back(Part{it->first, v, {}, false});
      parts_[it->second].values.push_back(v);
    }
    if (rest_first < slot_values_[s].size()) {
      auto at = std::find_if(parts_.begin(), parts_.end(),
                             [&](const Part& p) { return p.first > rest_first; });
      parts_.insert(at, Part{{}, rest_first, {}, true});
    }
  }

  // ---- Rules

  Rr1_reg emit_rules() {
    const std::size_t nq = states_.size();
    // Pattern states numbered in the pattern order.
    std::vector<Pid> sorted = states_;
    dag_.sort_by_order(sorted);
    std::vector<Id> number(nq), by_number(nq);
    for (Id i = 0; i < nq; ++i) {
      by_number[i] = state_of_.at(sorted[i]);
      number[by_number[i]] = i;
    }
    // Members of each value, per slot (state numbers, ascending).
    std::vector<std::vector<std::vector<Id>>> members(slots_);
    for (const auto& g : groups_) {
      if (g.pats.empty()) continue;
      for (std::size_t i = 0; i < g.arity; ++i) {
        const std::size_t s = g.slot0 + i;
        members[s].resize(slot_values_[s].size());
        for (Id m = 0; m < nq; ++m) // ascending numbers
          members[s][value_[by_number[m] * slots_ + s]].push_back(m);
      }
    }
    std::vector<Id> everything(nq);
    for (Id i = 0; i < nq; ++i)
      everything[i] = i;
    const Id top = class_of(everything);

    std::vector<Rule> out;
    std::vector<Id> args, odometer, pos;
    for (const auto& g : groups_) {
      // Every value has a member (values are made for states), so each part is a class.
      auto options = [&](std::size_t k, const Set* r) {
        const std::size_t s = g.slot0 + k;
        std::vector<Option> opts;
        if (!r) { // distinct values stay distinct
          for (Id v = 0; v < slot_values_[s].size(); ++v)
            opts.push_back(Option{{}, &slot_values_[s][v], class_of_members(members[s][v])});
          return opts;
        }
        split_values(s, *r);
        for (Part& p : parts_)
          opts.push_back(Option{std::move(p.rv), nullptr, class_of_part(s, p, members, by_number)});
        return opts;
      };
      walk(g, options, [&](const std::vector<Id>& path, std::size_t, const Set& r) {
        const Id target = outcome(g, r);
        if (target == none) return;
        pos.assign(path.begin(), path.end());
        pos.resize(g.arity, top);
        std::size_t product = 1;
        for (Id c : pos) {
          product *= class_size(c);
          if (product > expand_limit_) break;
        }
        if (product <= expand_limit_) {
          odometer.assign(g.arity, 0);
          for (bool more = true; more;) {
            args.clear();
            for (std::size_t i = 0; i < g.arity; ++i)
              args.push_back(class_member(pos[i], odometer[i]));
            out.push_back(rule_of(g, args, number[target]));
            more = false;
            for (std::size_t i = g.arity; i-- > 0;) {
              if (++odometer[i] < class_size(pos[i])) {
                more = true;
                break;
              }
              odometer[i] = 0;
            }
          }
        } else {
          args.clear();
          for (Id c : pos)
            args.push_back(class_state(c, nq));
          out.push_back(rule_of(g, args, number[target]));
        }
      });
    }
    // The epsilon pairs (member, class state) in order: bucketed by member, each bucket filled
    // in class-state order.
    std::vector<std::size_t> start(nq + 1, 0);
    for (Id c : class_states_)
      for (Id m : classes_[c])
        ++start[m + 1];
    for (std::size_t m = 0; m < nq; ++m)
      start[m + 1] += start[m];
    std::vector<Id> into(start[nq]);
    for (std::size_t k = 0; k < class_states_.size(); ++k)
      for (Id m : classes_[class_states_[k]])
        into[start[m]++] = static_cast<Id>(nq + k);
    std::vector<std::pair<Nat, Nat>> eps;
    eps.reserve(into.size());
    for (Id m = 0, i = 0; m < nq; ++m)
      for (; i < start[m]; ++i)
        eps.emplace_back(Nat(m), Nat(into[i]));
    std::vector<Nat> fin;
    fin.reserve(nq + class_states_.size());
    for (std::size_t i = 0; i < nq + class_states_.size(); ++i)
      fin.emplace_back(i);
    return make_reg(
        FSet<Nat>::from_sorted_unique(std::move(fin)),
        TA(FSet<Rule>::from_list(std::move(out)), Nat_pairs::from_sorted_unique(std::move(eps))));
  }

  static Rule rule_of(const Nf_group& g, const std::vector<Id>& args, Id target) {
    std::vector<Nat> qs;
    qs.reserve(args.size());
    for (Id a : args)
      qs.emplace_back(a);
    return Rule{g.sym, std::move(qs), Nat(target)};
  }

  // The class of a value's members, or of a part's: the members of its values, or for the rest
  // part those of every other value. Remembered per slot and values, so a part met on many
  // paths (a large rest above all) is gathered once.
  Id class_of_members(const std::vector<Id>& members) {
    return members.size() == 1 ? single | members[0] : class_of(members);
  }
  Id class_of_part(std::size_t s, const Part& p,
                   const std::vector<std::vector<std::vector<Id>>>& members,
                   const std::vector<Id>& by_number) {
    part_key_.assign({static_cast<Id>(s), p.rest ? Id{1} : Id{0}});
    if (p.rest)
      for (const Part& q : parts_)
        part_key_.insert(part_key_.end(), q.values.begin(), q.values.end());
    else
      part_key_.insert(part_key_.end(), p.values.begin(), p.values.end());
    if (p.rest) std::sort(part_key_.begin() + 2, part_key_.end());
    auto [it, fresh] = part_class_.try_emplace(part_key_, 0);
    if (!fresh) return it->second;
    std::vector<Id> cls;
    if (p.rest) {
      std::vector<std::uint8_t> held(slot_values_[s].size(), 0);
      for (std::size_t i = 2; i < part_key_.size(); ++i)
        held[part_key_[i]] = 1;
      for (Id i = 0; i < by_number.size(); ++i)
        if (!held[value_[by_number[i] * slots_ + s]]) cls.push_back(i);
    } else {
      for (Id v : p.values)
        cls.insert(cls.end(), members[s][v].begin(), members[s][v].end());
      std::sort(cls.begin(), cls.end());
    }
    it->second = class_of_members(cls);
    return it->second;
  }

  // Classes of states (numbers, ascending), interned.
  Id class_of(const std::vector<Id>& members) {
    const auto [id, fresh] = class_ids_.insert(members);
    if (fresh) {
      classes_.push_back(members);
      class_state_.push_back(none);
    }
    return id;
  }
  // The state standing for a class: its member when it has one, else a state of its own.
  // A class of one state is that state with the bit `single` (not interned).
  std::size_t class_size(Id c) const { return c & single ? 1 : classes_[c].size(); }
  Id class_member(Id c, std::size_t i) const { return c & single ? c & ~single : classes_[c][i]; }
  Id class_state(Id c, std::size_t nq) {
    if (c & single) return c & ~single;
    if (classes_[c].size() == 1) return classes_[c][0];
    if (class_state_[c] == none) {
      class_state_[c] = static_cast<Id>(nq + class_states_.size());
      class_states_.push_back(c);
    }
    return class_state_[c];
  }

  static constexpr Id none = std::numeric_limits<Id>::max();
  static constexpr Id single = Id{1} << 31;

  std::size_t expand_limit_;
  bool blocked_everywhere_ = false;
  Pattern_dag dag_;
  std::vector<std::uint8_t> is_hole_;
  std::unordered_map<std::uint64_t, std::vector<Pid>> by_first_proper_arg_;
  std::unordered_map<std::uint64_t, Pid> all_bot_hole_;
  std::vector<Nf_group> groups_;
  std::size_t slots_ = 0;
  // Per slot (group, position): argument pattern -> the group's patterns with it there.
  std::vector<std::unordered_map<Pid, std::vector<std::uint32_t>>> users_;
  std::vector<Set_ids> slot_values_;
  // Per slot: pattern -> the values that hold it, ascending.
  std::vector<std::vector<std::vector<Id>>> value_index_;
  std::vector<std::unordered_map<Set, Id, Set_hash>> value_of_key_; // per slot
  std::vector<std::vector<std::uint8_t>> value_seen_;               // per slot: values met
  Set key_;                                                         // scratch of state()
  std::vector<Set> below_;
  std::vector<std::uint8_t> below_done_;
  std::vector<Pid> states_;
  std::unordered_map<Pid, Id> state_of_;
  std::vector<Id> value_;           // [state * slots + slot]
  std::vector<std::uint8_t> fresh_; // whether that value was first seen with that state
  std::vector<Id> work_;
  Set_ids class_ids_;
  std::vector<std::vector<Id>> classes_;
  std::vector<Id> class_state_; // per class, its own state or none
  // Scratch of split_values, and the classes of parts by (slot, rest, values).
  std::vector<Part> parts_;
  std::vector<std::pair<Id, std::uint32_t>> hits_;
  std::unordered_map<Set, std::size_t, Set_hash> part_of_;
  Set part_key_;
  std::unordered_map<Set, Id, Set_hash> part_class_;
  std::vector<Id> class_states_; // classes with a state of their own, in state order
};

// ---- Symbols of one track ---------------------------------------------------------------------

// The automaton with every pair symbol replaced by one of its components.
Reg<Nat, Opt_symbol> component_reg(const Rr2_reg& r, bool first) {
  std::vector<Ta_rule<Nat, Opt_symbol>> out;
  out.reserve(r.ta.rules.size());
  for (const auto& x : r.ta.rules.elements())
    out.push_back(TA_rule(first ? x.sym.first : x.sym.second, x.args, x.target));
  return make_reg(r.fin, TA(FSet<Ta_rule<Nat, Opt_symbol>>::from_list(std::move(out)), r.ta.eps));
}

// ---- Pumpable states --------------------------------------------------------------------------

// The states c with q <+ q and q <+ c for some q, where p < q' when a rule that builds a node of
// the second term alone has p among its at least one arguments and its target reaches q' through
// zero or more epsilon pairs. A state on a cycle of < reaches itself in one or more steps, so
// these are exactly the states reached in zero or more steps from a state on a cycle.
std::vector<std::uint8_t> pumpable_states(const Rr2_reg& x, const State_numbering<Nat>& num) {
  const std::size_t n = num.size();
  const Eps_closure<Nat> close(x.ta.eps);
  std::vector<std::vector<Id>> succ(n);
  for (const auto& r : x.ta.rules.elements()) {
    if (r.sym.first || !r.sym.second || r.args.empty()) continue;
    const FSet<Nat> targets = close(FSet<Nat>::singleton(r.target));
    for (const Nat& p : r.args)
      for (const Nat& q : targets.elements())
        succ[num.index(p)].push_back(static_cast<Id>(num.index(q)));
  }
  // Strongly connected components (iterative Tarjan); a state is on a cycle when its component
  // has two states or it has an edge to itself.
  constexpr Id unset = std::numeric_limits<Id>::max();
  std::vector<Id> index(n, unset), low(n, 0);
  std::vector<std::uint8_t> on_stack(n, 0), on_cycle(n, 0);
  std::vector<Id> stack;
  Id counter = 0;
  struct Frame {
    Id v;
    std::size_t next;
  };
  std::vector<Frame> frames;
  for (Id root = 0; root < n; ++root) {
    if (index[root] != unset) continue;
    frames.push_back(Frame{root, 0});
    index[root] = low[root] = counter++;
    stack.push_back(root);
    on_stack[root] = 1;
    while (!frames.empty()) {
      Frame& f = frames.back();
      if (f.next < succ[f.v].size()) {
        const Id w = succ[f.v][f.next++];
        if (w == f.v) on_cycle[w] = 1;
        if (index[w] == unset) {
          index[w] = low[w] = counter++;
          stack.push_back(w);
          on_stack[w] = 1;
          frames.push_back(Frame{w, 0});
        } else if (on_stack[w]) {
          low[f.v] = std::min(low[f.v], index[w]);
        }
        continue;
      }
      const Id v = f.v;
      frames.pop_back();
      if (!frames.empty()) low[frames.back().v] = std::min(low[frames.back().v], low[v]);
      if (low[v] == index[v]) {
        std::vector<Id> comp;
        for (;;) {
          const Id w = stack.back();
          stack.pop_back();
          on_stack[w] = 0;
          comp.push_back(w);
          if (w == v) break;
        }
        if (comp.size() > 1)
          for (Id w : comp)
            on_cycle[w] = 1;
      }
    }
  }
  std::vector<std::uint8_t> pumpable(n, 0);
  std::vector<Id> work;
  for (Id v = 0; v < n; ++v)
    if (on_cycle[v]) {
      pumpable[v] = 1;
      work.push_back(v);
    }
  while (!work.empty()) {
    const Id v = work.back();
    work.pop_back();
    for (Id w : succ[v])
      if (!pumpable[w]) {
        pumpable[w] = 1;
        work.push_back(w);
      }
  }
  return pumpable;
}

} // namespace

// ---- Constructions ------------------------------------------------------------------------------

Rr1_reg terms_reg(const Signature& sig) {
  if (sig.empty()) return Rr1_reg{};
  std::vector<Rule> out;
  out.reserve(sig.size());
  for (const auto& [f, n] : sig.elements())
    out.push_back(TA_rule(f, std::vector<Nat>(n.to_size(), Nat(0)), Nat(0)));
  return make_reg(FSet<Nat>::singleton(Nat(0)),
                  TA(FSet<Rule>::from_list(std::move(out)), Nat_pairs()));
}

Rr1_reg nf_reg(const Signature& sig, const FSet<Trs_rule>& rules) {
  return Nf_builder(sig, rules, kNfExpandLimit).build();
}

Rr1_reg nf_reg_expanding(const Signature& sig, const FSet<Trs_rule>& rules,
                         std::size_t expand_limit) {
  return Nf_builder(sig, rules, expand_limit).build();
}

Rr1_reg proj_reg(const Nat& k, const Rr2_reg& pairs) {
  stats::Scope scope("proj_reg");
  const bool first = k.is_zero();
  return trim_reg(ta_of_rule_list(component_reg(trim_reg(pairs), first)));
}

Rr1_reg inf_reg(const Rr2_reg& pairs) {
  stats::Scope scope("inf_reg");
  const Rr2_reg x = trim_reg(pairs);
  const State_numbering<Nat> num = number_states(x.ta);
  const std::vector<std::uint8_t> pumpable = pumpable_states(x, num);
  // The marked copy of state q is q + offset: every unmarked state comes before every marked
  // one, each side in the order of q, as the tagged states Inl q / Inr q would.
  const Nat offset = num.size() == 0 ? Nat(0) : num.states().back() + Nat(1);
  auto marked = [&offset](const Nat& q) { return q + offset; };
  std::vector<Ta_rule<Nat, Pair_symbol>> rules;
  for (const auto& r : x.ta.rules.elements()) {
    rules.push_back(r);
    for (std::size_t i = 0; i < r.args.size(); ++i) {
      std::vector<Nat> args = r.args;
      args[i] = marked(args[i]);
      rules.push_back(TA_rule(r.sym, std::move(args), marked(r.target)));
    }
    if (!r.sym.first && pumpable[num.index(r.target)])
      rules.push_back(TA_rule(r.sym, r.args, marked(r.target)));
  }
  std::vector<std::pair<Nat, Nat>> eps;
  for (const auto& [p, q] : x.ta.eps.elements()) {
    eps.emplace_back(p, q);
    eps.emplace_back(marked(p), marked(q));
  }
  std::vector<Nat> fin;
  for (const Nat& q : x.fin.elements())
    fin.push_back(marked(q));
  const FSet<Nat> fm = FSet<Nat>::from_list(std::move(fin));
  const Rr2_reg m =
      trim_reg(make_reg(fm, TA(FSet<Ta_rule<Nat, Pair_symbol>>::from_list(std::move(rules)),
                               Nat_pairs::from_list(eps))));
  return relabel_ta(trim_reg(ta_of_rule_list(component_reg(m, true))));
}

Rr1_reg inter_reg(const Rr1_reg& a, const Rr1_reg& b) { return product_reg_step(a, b); }

Rr1_reg rr1_union_reg(const Rr1_reg& a, const Rr1_reg& b) { return union_reg_step(a, b); }

Rr1_reg rr1_difference_reg(const Rr1_reg& a, const Rr1_reg& b) { return reg_difference(a, b); }

} // namespace quorlin::zep
