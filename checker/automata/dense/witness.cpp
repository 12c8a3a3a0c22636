// The search for an accepted tuple of a join of several automata: a bottom-up fixpoint over the
// tuples of operand states (one state per operand, or "out" where all of an operand's tracks are
// absent). A step picks one rule (or "out") per operand, operand by operand on an explicit stack,
// keeping the symbols of shared tracks equal and every child tuple one that may still complete to
// a tuple already reached. No join is built, so a conjunction whose joins would hold every
// combination of its operands' tuples (many relations over the same few tracks) is answered from
// its first accepted tuple.
#include "checker/automata/dense/witness.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/tracks.hpp"

#include <algorithm>
#include <unordered_set>

namespace quorlin::zep::dense {

namespace {

// The state entry of an operand whose tracks are all absent at a position.
constexpr State kAbsentOperand = kNone;
// A track whose symbol no operand has fixed yet.
constexpr Sym kUnset = kNone;

class Witness_search {
public:
  enum class Outcome { found, exhausted, over_budget };

  Witness_search(const std::vector<const Dense_ta*>& as,
                 const std::vector<const std::vector<Nat>*>& tracks, std::uint64_t work,
                 bool record)
      : work_(work) {
    std::vector<Nat> all;
    for (const std::vector<Nat>* t : tracks)
      all.insert(all.end(), t->begin(), t->end());
    std::sort(all.begin(), all.end(), LessBy<Nat>{});
    all.erase(std::unique(all.begin(), all.end()), all.end());
    sym_.assign(all.size(), kUnset);
    if (record) items_.emplace(static_cast<std::uint32_t>(all.size()));
    std::vector<std::vector<std::uint32_t>> positions;
    for (const std::vector<Nat>* t : tracks)
      positions.push_back(positions_in(all, *t));
    for (std::size_t i : operand_order(as, positions, all.size())) {
      Operand o{as[i], positions[i], {}, std::vector<char>(as[i]->states(), 0)};
      for (State f : o.ta->finals())
        o.final[f] = 1;
      // Leaves first: a shallow witness is met in the first pass. Among equal arities, rules into
      // final states first: every operand's first choice that agrees with those before it then
      // accepts where one does (a tuple repeated over relations that hold the identity).
      for (std::uint32_t r = 0; r < o.ta->rule_count(); ++r)
        o.rules.push_back(r);
      auto rank = [&o](std::uint32_t r) { return 2 * o.ta->arity(r) + !o.final[o.ta->target(r)]; };
      std::stable_sort(o.rules.begin(), o.rules.end(),
                       [&rank](std::uint32_t x, std::uint32_t y) { return rank(x) < rank(y); });
      ops_.push_back(std::move(o));
    }
    const std::size_t k = ops_.size();
    next_.assign(k, 0);
    mark_.assign(k, 0);
    rule_.assign(k, kNone);
    arity_.assign(k, 0);
  }

  // Passes over every step until one reaches an accepting tuple or none reaches a new one.
  Outcome run() {
    while (true) {
      const std::size_t before = reached_.size();
      const Outcome o = pass();
      if (o != Outcome::exhausted) return o;
      if (reached_.size() == before) return o;
    }
  }
  std::size_t reached() const { return reached_.size(); }
  // The tuple found, over the union of the operands' tracks (when recorded).
  Witness_tuple found() const { return items_->rooted_at(reached_.find(key_)); }

private:
  struct Operand {
    const Dense_ta* ta;
    std::vector<std::uint32_t> pos; // its tracks among all
    std::vector<std::uint32_t> rules;
    std::vector<char> final;
  };

  // Each operand after one sharing as many tracks with those before it as any (a shared track
  // rules out most rules at once), the one with fewer rules among equals.
  static std::vector<std::size_t> operand_order(const std::vector<const Dense_ta*>& as,
                                                const std::vector<std::vector<std::uint32_t>>& ps,
                                                std::size_t tracks) {
    std::vector<std::size_t> order;
    std::vector<char> placed(as.size(), 0), seen(tracks, 0);
    for (std::size_t n = 0; n < as.size(); ++n) {
      std::size_t best = as.size(), best_shared = 0;
      for (std::size_t i = 0; i < as.size(); ++i) {
        if (placed[i]) continue;
        std::size_t shared = 0;
        for (std::uint32_t x : ps[i])
          shared += seen[x] != 0;
        if (best == as.size() || shared > best_shared ||
            (shared == best_shared && as[i]->rule_count() < as[best]->rule_count())) {
          best = i;
          best_shared = shared;
        }
      }
      placed[best] = 1;
      order.push_back(best);
      for (std::uint32_t x : ps[best])
        seen[x] = 1;
    }
    return order;
  }

  bool spend(std::uint64_t units) {
    spent_ += units;
    return spent_ <= work_;
  }

  // The state of operand i at child position j of the step chosen so far.
  State child(std::size_t j, std::size_t i) const {
    const Dense_ta& a = *ops_[i].ta;
    if (rule_[i] == kNone || j >= a.arity(rule_[i])) return kAbsentOperand;
    return a.args_of(rule_[i])[j];
  }
  static std::uint64_t mix(std::uint64_t h, std::uint32_t x) {
    h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdULL;
  }
  // Whether child j of operands 0 .. i begins some reached tuple (by hash: a collision only keeps
  // a step that the exact test of the last operand then drops).
  bool completable(std::size_t j, std::size_t i) const {
    std::uint64_t h = 0;
    for (std::size_t x = 0; x <= i; ++x)
      h = mix(h, child(j, x));
    return prefixes_.count(mix(h, static_cast<std::uint32_t>(i))) != 0;
  }
  bool assign(std::uint32_t p, Sym s) {
    if (sym_[p] == kUnset) {
      sym_[p] = s;
      trail_.push_back(p);
      return true;
    }
    return sym_[p] == s;
  }
  void undo(std::size_t i) {
    while (trail_.size() > mark_[i]) {
      sym_[trail_.back()] = kUnset;
      trail_.pop_back();
    }
  }

  // Choice c of operand i (its c-th rule, or out past the last: steps that hold every operand are
  // met first): whether its symbols agree with those fixed before it and every child so far may
  // still complete. Applied either way; undone by `undo(i)`.
  bool apply(std::size_t i, std::uint32_t c) {
    const Operand& o = ops_[i];
    const std::uint32_t before = i == 0 ? 0 : arity_[i - 1];
    arity_[i] = before;
    rule_[i] = c == o.rules.size() ? kNone : o.rules[c];
    const Sym* s = rule_[i] == kNone ? nullptr : o.ta->sym(rule_[i]).data();
    for (std::size_t t = 0; t < o.pos.size(); ++t)
      if (!assign(o.pos[t], s ? s[t] : kAbsent)) return false;
    if (s) arity_[i] = std::max(before, static_cast<std::uint32_t>(o.ta->arity(rule_[i])));
    if (!spend(std::uint64_t{arity_[i]} * (i + 1))) return false;
    const bool last = i + 1 == ops_.size();
    for (std::uint32_t j = 0; j < arity_[i]; ++j) {
      if (!completable(j, i)) return false;
      if (last) {
        key_.clear();
        for (std::size_t x = 0; x <= i; ++x)
          key_.push_back(child(j, x));
        if (reached_.find(key_) == kNone) return false;
      }
    }
    return true;
  }

  // Records the target tuple of the step chosen for every operand; whether it accepts.
  bool complete() {
    key_.clear();
    bool present = false, accepting = true;
    for (std::size_t i = 0; i < ops_.size(); ++i) {
      const bool in = rule_[i] != kNone;
      key_.push_back(in ? ops_[i].ta->targets()[rule_[i]] : kAbsentOperand);
      present = present || in;
      accepting = accepting && in && ops_[i].final[key_.back()];
    }
    // Some track is present at every position.
    if (!present) return false;
    if (reached_.insert(key_).second) {
      std::uint64_t h = 0;
      for (std::size_t i = 0; i < key_.size(); ++i) {
        h = mix(h, key_[i]);
        prefixes_.insert(mix(h, static_cast<std::uint32_t>(i)));
      }
      if (items_) record_item();
    }
    return accepting;
  }
  // The node of the tuple just reached: the symbols chosen and the child tuples, each reached
  // before it (so numbered as `reached_` numbers them).
  void record_item() {
    kids_.clear();
    for (std::uint32_t j = 0; j < arity_.back(); ++j) {
      at_.clear();
      for (std::size_t x = 0; x < ops_.size(); ++x)
        at_.push_back(child(j, x));
      kids_.push_back(reached_.find(at_));
    }
    items_->add(sym_.data(), kids_.data(), kids_.size());
  }

  // Every step whose children are reached, once; new tuples are used as soon as they are met.
  Outcome pass() {
    std::size_t level = 0;
    next_[0] = 0;
    mark_[0] = trail_.size();
    while (true) {
      undo(level);
      bool ok = false;
      const std::size_t choices = ops_[level].rules.size() + 1;
      while (!ok && next_[level] < choices) {
        if (!spend(1 + ops_[level].pos.size())) return Outcome::over_budget;
        ok = apply(level, next_[level]++);
        if (!ok) undo(level);
      }
      if (spent_ > work_) return Outcome::over_budget;
      if (!ok) {
        if (level == 0) return Outcome::exhausted;
        --level;
        continue;
      }
      if (level + 1 < ops_.size()) {
        ++level;
        next_[level] = 0;
        mark_[level] = trail_.size();
        continue;
      }
      if (complete()) return Outcome::found;
    }
  }

  std::vector<Operand> ops_;
  std::uint64_t work_, spent_ = 0;
  std::vector<Sym> sym_;             // per track
  std::vector<std::uint32_t> trail_; // tracks fixed, in order
  std::vector<std::size_t> next_, mark_;
  std::vector<std::uint32_t> rule_, arity_; // per operand: its rule (kNone: out), arity so far
  Vec_ids reached_;
  std::unordered_set<std::uint64_t> prefixes_; // hashes of every prefix of a reached tuple
  std::vector<std::uint32_t> key_;
  std::optional<Witness_tuple> items_; // per reached tuple, when a witness is asked for
  std::vector<std::uint32_t> kids_, at_;
};

} // namespace

std::optional<bool> join_empty_within(const std::vector<const Dense_ta*>& as,
                                      const std::vector<const std::vector<Nat>*>& tracks,
                                      std::uint64_t work, Witness_tuple* witness) {
  for (const Dense_ta* a : as)
    debug_check(*a);
  stats::Scope scope("automata.witness");
  Witness_search search(as, tracks, work, witness != nullptr);
  const auto outcome = search.run();
  scope.size(search.reached(), 0);
  switch (outcome) {
  case Witness_search::Outcome::found:
    if (witness) *witness = search.found();
    return false;
  case Witness_search::Outcome::exhausted:
    return true;
  default:
    return std::nullopt;
  }
}

} // namespace quorlin::zep::dense
