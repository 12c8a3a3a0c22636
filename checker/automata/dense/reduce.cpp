#include "checker/automata/dense/reduce.hpp"

#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/lists.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace quorlin::zep::dense {

namespace {

// The symbol key of an epsilon pair read as a unary rule; symbol keys of rules are below it.
constexpr std::uint32_t kEpsilonKey = kNone;

// The rules and epsilon pairs of an automaton as "items": item i < rules is rule i, item
// rules + e is epsilon pair e. Every item has a symbol key, arguments and a target.
class Items {
public:
  explicit Items(const Dense_ta& a) : a_(a), rules_(a.rule_count()) {
    // Symbol entries as one key per distinct row, so that items compare by one number.
    std::unordered_map<std::vector<Sym>, std::uint32_t, Ids_hash> keys;
    sym_key_.reserve(rules_);
    std::vector<Sym> row(a.tracks);
    for (std::size_t r = 0; r < rules_; ++r) {
      row.assign(a.sym(r), a.sym(r) + a.tracks);
      sym_key_.push_back(
          keys.try_emplace(row, static_cast<std::uint32_t>(keys.size())).first->second);
    }
  }

  std::size_t size() const noexcept { return rules_ + a_.eps.size(); }
  std::uint32_t key(std::size_t i) const { return i < rules_ ? sym_key_[i] : kEpsilonKey; }
  std::size_t arity(std::size_t i) const { return i < rules_ ? a_.arity(i) : 1; }
  const State* args(std::size_t i) const {
    return i < rules_ ? a_.args_of(i) : &a_.eps[i - rules_].first;
  }
  State target(std::size_t i) const {
    return i < rules_ ? a_.targets[i] : a_.eps[i - rules_].second;
  }

private:
  const Dense_ta& a_;
  std::size_t rules_;
  std::vector<std::uint32_t> sym_key_;
};

// Orders items by symbol key, arity and argument blocks: equal items are one signature entry.
Ordera compare_items(const Items& items, const std::vector<State>& block, std::size_t x,
                     std::size_t y) {
  if (items.key(x) != items.key(y)) return items.key(x) < items.key(y) ? Ordera::Lt : Ordera::Gt;
  const std::size_t n = items.arity(x);
  if (n != items.arity(y)) return n < items.arity(y) ? Ordera::Lt : Ordera::Gt;
  const State* ax = items.args(x);
  const State* ay = items.args(y);
  for (std::size_t i = 0; i < n; ++i)
    if (block[ax[i]] != block[ay[i]]) return block[ax[i]] < block[ay[i]] ? Ordera::Lt : Ordera::Gt;
  return Ordera::Eqa;
}

class Refinement {
public:
  explicit Refinement(const Dense_ta& a)
      : a_(a), items_(a), block_(a.states, 0), place_(a.states, 0) {
    into_ = Lists::build(a.states, [this](const auto& add) {
      for (std::size_t i = 0; i < items_.size(); ++i)
        add(items_.target(i), static_cast<std::uint32_t>(i));
    });
    uses_ = Lists::build(a.states, [this](const auto& add) {
      for (std::size_t i = 0; i < items_.size(); ++i) {
        const State* args = items_.args(i);
        for (std::size_t k = 0; k < items_.arity(i); ++k)
          add(args[k], static_cast<std::uint32_t>(i));
      }
    });
    if (a.states == 0) return;
    members_.emplace_back();
    members_[0].reserve(a.states);
    for (State q = 0; q < a.states; ++q) {
      place_[q] = static_cast<std::uint32_t>(q);
      members_[0].push_back(q);
    }
    dirty_mark_.assign(a.states, 0);
    seen_.assign(a.states, 0);
    for (State q = 0; q < a.states; ++q)
      mark_dirty(q);
  }

  Bisimulation run() {
    while (!dirty_.empty()) {
      std::vector<State> round;
      round.swap(dirty_);
      for (State q : round)
        dirty_mark_[q] = 0;
      // The dirty states grouped by block, blocks in the order first met.
      std::sort(round.begin(), round.end(),
                [this](State x, State y) { return block_[x] < block_[y]; });
      for (std::size_t i = 0; i < round.size();) {
        std::size_t j = i;
        while (j < round.size() && block_[round[j]] == block_[round[i]])
          ++j;
        split(block_[round[i]], round.data() + i, j - i);
        i = j;
      }
    }
    return numbered();
  }

private:
  void mark_dirty(State q) {
    if (dirty_mark_[q]) return;
    dirty_mark_[q] = 1;
    dirty_.push_back(q);
  }

  // The signature of q: its distinct items, each as (key, arity, argument blocks), flattened.
  // The signature of q: its distinct items, each as (key, arity, argument blocks), flattened.
  // The items are ordered by a hash of that triple first (ties by the triple itself), which
  // orders equal item sets alike at the cost of one word comparison per step of the sort.
  void signature(State q, std::vector<std::uint32_t>& out) {
    out.clear();
    keyed_.clear();
    for (const std::uint32_t* i = into_.first(q); i != into_.last(q); ++i)
      keyed_.emplace_back(item_hash(*i), *i);
    std::sort(keyed_.begin(), keyed_.end(), [this](const Keyed& x, const Keyed& y) {
      if (x.first != y.first) return x.first < y.first;
      return compare_items(items_, block_, x.second, y.second) == Ordera::Lt;
    });
    for (std::size_t k = 0; k < keyed_.size(); ++k) {
      const std::uint32_t i = keyed_[k].second;
      if (k > 0 && keyed_[k - 1].first == keyed_[k].first &&
          compare_items(items_, block_, keyed_[k - 1].second, i) == Ordera::Eqa)
        continue;
      out.push_back(items_.key(i));
      out.push_back(static_cast<std::uint32_t>(items_.arity(i)));
      const State* args = items_.args(i);
      for (std::size_t n = 0; n < items_.arity(i); ++n)
        out.push_back(block_[args[n]]);
    }
  }

  std::uint64_t item_hash(std::uint32_t i) const {
    std::uint64_t h = (static_cast<std::uint64_t>(items_.key(i)) << 8) ^ items_.arity(i);
    h *= 0x9e3779b97f4a7c15ULL;
    const State* args = items_.args(i);
    for (std::size_t n = 0; n < items_.arity(i); ++n) {
      h ^= block_[args[n]] + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      h *= 0xff51afd7ed558ccdULL;
    }
    return h ^ (h >> 29);
  }

  // Splits block b by the signatures of its dirty states `dirty` (n of them); the others keep
  // the signature they had, which one of them stands for.
  void split(State b, const State* dirty, std::size_t n) {
    const std::vector<State>& members = members_[b];
    // Entry 0 stands for the untouched states when there are any (any one of them, since they
    // share their signature); the others are the dirty states. Entries are grouped by sorting
    // their signatures, kept side by side in one buffer.
    untouched_ = members.size() - n;
    entries_.clear();
    sigs_.clear();
    offsets_.assign(1, 0);
    if (untouched_ > 0) {
      for (std::size_t k = 0; k < n; ++k)
        seen_[dirty[k]] = 1;
      State rep = members[0];
      for (State q : members)
        if (!seen_[q]) {
          rep = q;
          break;
        }
      for (std::size_t k = 0; k < n; ++k)
        seen_[dirty[k]] = 0;
      add_entry(rep);
    }
    for (std::size_t k = 0; k < n; ++k)
      add_entry(dirty[k]);
    order_.resize(entries_.size());
    for (std::uint32_t e = 0; e < order_.size(); ++e)
      order_[e] = e;
    auto less = [this](std::uint32_t x, std::uint32_t y) {
      return std::lexicographical_compare(
          sigs_.begin() + offsets_[x], sigs_.begin() + offsets_[x + 1], sigs_.begin() + offsets_[y],
          sigs_.begin() + offsets_[y + 1]);
    };
    std::sort(order_.begin(), order_.end(), less);
    // Runs of equal signatures are the groups; the run of entry 0 becomes group 0.
    groups_.clear();
    const bool has_rep = untouched_ > 0;
    if (has_rep) groups_.emplace_back();
    for (std::size_t i = 0; i < order_.size();) {
      std::size_t j = i + 1;
      while (j < order_.size() && !less(order_[i], order_[j]))
        ++j;
      bool rep_run = false;
      for (std::size_t k = i; k < j; ++k)
        rep_run = rep_run || (has_rep && order_[k] == 0);
      if (!rep_run) groups_.emplace_back();
      std::vector<State>& g = rep_run ? groups_[0] : groups_.back();
      for (std::size_t k = i; k < j; ++k)
        if (!(has_rep && order_[k] == 0)) g.push_back(entries_[order_[k]]);
      i = j;
    }
    if (groups_.size() <= 1) return;
    // The largest group keeps the block; the others move to new blocks.
    std::size_t largest = 0;
    auto size_of = [this](std::size_t g) { return groups_[g].size() + (g == 0 ? untouched_ : 0); };
    for (std::size_t g = 1; g < groups_.size(); ++g)
      if (size_of(g) > size_of(largest)) largest = g;
    if (untouched_ > 0 && largest != 0) {
      // The untouched states move: list them (the dirty ones of group 0 are listed already).
      for (std::size_t g = 0; g < groups_.size(); ++g)
        for (State q : groups_[g])
          seen_[q] = 1;
      for (State q : members)
        if (!seen_[q]) groups_[0].push_back(q);
      for (State q : members)
        seen_[q] = 0;
    }
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      if (g == largest || groups_[g].empty()) continue;
      const State fresh = static_cast<State>(members_.size());
      members_.emplace_back();
      for (State q : groups_[g])
        move(q, fresh);
    }
  }

  void add_entry(State q) {
    entries_.push_back(q);
    signature(q, sig_);
    sigs_.insert(sigs_.end(), sig_.begin(), sig_.end());
    offsets_.push_back(static_cast<std::uint32_t>(sigs_.size()));
  }

  void move(State q, State to) {
    std::vector<State>& from = members_[block_[q]];
    const std::uint32_t at = place_[q];
    from[at] = from.back();
    place_[from[at]] = at;
    from.pop_back();
    block_[q] = to;
    place_[q] = static_cast<std::uint32_t>(members_[to].size());
    members_[to].push_back(q);
    for (const std::uint32_t* i = uses_.first(q); i != uses_.last(q); ++i)
      mark_dirty(items_.target(*i));
  }

  // Blocks renumbered in the order of their least states.
  Bisimulation numbered() const {
    Bisimulation out;
    out.block.assign(a_.states, 0);
    std::vector<State> number(members_.size(), kNone);
    for (State q = 0; q < a_.states; ++q) {
      State& b = number[block_[q]];
      if (b == kNone) b = out.count++;
      out.block[q] = b;
    }
    return out;
  }

  const Dense_ta& a_;
  Items items_;
  Lists into_, uses_;
  std::vector<State> block_;
  std::vector<std::uint32_t> place_; // position of a state in its block's member list
  std::vector<std::vector<State>> members_;
  std::vector<State> dirty_;
  std::vector<std::uint8_t> dirty_mark_; // in dirty_
  std::vector<std::uint8_t> seen_;       // scratch marks of one split, cleared after use
  using Keyed = std::pair<std::uint64_t, std::uint32_t>; // (item hash, item)
  std::vector<Keyed> keyed_;
  std::vector<std::vector<State>> groups_;
  std::vector<State> entries_;                              // the states whose signatures are taken
  std::vector<std::uint32_t> sigs_, offsets_, order_, sig_; // their signatures, side by side
  std::size_t untouched_ = 0;
};

} // namespace

Bisimulation backward_bisimulation(const Dense_ta& a) {
  debug_check(a);
  return Refinement(a).run();
}

Dense_ta quotient(const Dense_ta& a, const Bisimulation& b) {
  const Items items(a);
  Dense_ta out(a.table, a.tracks);
  out.states = b.count;
  // Rules ordered by (target block, symbol key, argument blocks); equal neighbours are one rule.
  std::vector<std::uint32_t> order(a.rule_count());
  for (std::size_t r = 0; r < order.size(); ++r)
    order[r] = static_cast<std::uint32_t>(r);
  auto cmp = [&](std::uint32_t x, std::uint32_t y) {
    if (b.block[a.targets[x]] != b.block[a.targets[y]])
      return b.block[a.targets[x]] < b.block[a.targets[y]] ? Ordera::Lt : Ordera::Gt;
    return compare_items(items, b.block, x, y);
  };
  std::sort(order.begin(), order.end(),
            [&cmp](std::uint32_t x, std::uint32_t y) { return cmp(x, y) == Ordera::Lt; });
  std::size_t arguments = 0;
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    arguments += a.arity(r);
  out.reserve(a.rule_count(), arguments);
  std::vector<State> args;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::uint32_t r = order[k];
    if (k > 0 && cmp(order[k - 1], r) == Ordera::Eqa) continue;
    args.clear();
    for (std::size_t i = 0; i < a.arity(r); ++i)
      args.push_back(b.block[a.args_of(r)[i]]);
    out.add_rule(a.sym(r), args.data(), args.size(), b.block[a.targets[r]]);
  }
  for (const auto& [p, q] : a.eps)
    if (b.block[p] != b.block[q]) out.eps.emplace_back(b.block[p], b.block[q]);
  std::sort(out.eps.begin(), out.eps.end());
  out.eps.erase(std::unique(out.eps.begin(), out.eps.end()), out.eps.end());
  for (State f : a.finals)
    out.finals.push_back(b.block[f]);
  std::sort(out.finals.begin(), out.finals.end());
  out.finals.erase(std::unique(out.finals.begin(), out.finals.end()), out.finals.end());
  debug_check(out);
  return out;
}

Dense_ta reduce_bisimilar(const Dense_ta& a) { return quotient(a, backward_bisimulation(a)); }

Dense_ta reduced(Dense_ta a) {
  const Bisimulation b = backward_bisimulation(a);
  if (b.count == a.states) return a;
  return quotient(a, b);
}

} // namespace quorlin::zep::dense
