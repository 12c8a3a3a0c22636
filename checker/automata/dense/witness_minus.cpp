// The search for a tuple of a join of several automata minus several others: a bottom-up
// fixpoint over items, each the sets of states that one tuple reaches in every operand, positive
// and subtracted ("absent" for an operand whose tracks are all absent there): the product of the
// operands' subset constructions, met from the leaves. A step picks, operand by operand on an
// explicit stack, one symbol vector of each positive operand's rules (or "out"), keeping the
// symbols of shared tracks equal; then one item per child, among those whose positive operands
// are present exactly where the symbols put children. An item with an empty positive set is
// dropped (no tuple above it is accepted), and so is one that another item with the same
// operands present holds: positive sets that include its own and subtracted sets inside its own.
// So a subtracted automaton prunes candidates as they are met, and no join over all tracks is
// built first; the positive operands' nondeterminism (a relation reaching several states from
// one pair of leaves) makes one item, where a search over their state tuples meets every
// combination.
#include "checker/automata/dense/witness.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/tracks.hpp"

#include <algorithm>
#include <unordered_map>

namespace quorlin::zep::dense {

namespace {

// A track whose symbol no operand has fixed yet.
constexpr Sym kUnset = kNone;
// The set of an operand whose tracks are all absent at a position.
constexpr std::uint32_t kAbsentSet = kNone;

class Minus_search {
public:
  enum class Outcome { found, exhausted, over_budget };

  Minus_search(const std::vector<const Dense_ta*>& as,
               const std::vector<const std::vector<Nat>*>& tracks,
               const std::vector<const Dense_ta*>& ns,
               const std::vector<const std::vector<Nat>*>& n_tracks, std::uint64_t work,
               bool record)
      : work_(work) {
    std::vector<Nat> all;
    for (const std::vector<Nat>* t : tracks)
      all.insert(all.end(), t->begin(), t->end());
    std::sort(all.begin(), all.end(), LessBy<Nat>{});
    all.erase(std::unique(all.begin(), all.end()), all.end());
    sym_.assign(all.size(), kUnset);
    if (record) nodes_.emplace(static_cast<std::uint32_t>(all.size()));
    std::vector<std::vector<std::uint32_t>> positions;
    for (const std::vector<Nat>* t : tracks)
      positions.push_back(positions_in(all, *t));
    for (std::size_t i : operand_order(positions, all.size()))
      ops_.emplace_back(*as[i], positions[i]);
    for (std::size_t i = 0; i < ns.size(); ++i)
      ops_.emplace_back(*ns[i], positions_in(all, *n_tracks[i]));
    positives_ = as.size();
    const std::size_t k = positives_;
    next_.assign(k, 0);
    mark_.assign(k, 0);
    key_.assign(k, kNone);
    arity_.assign(k, 0);
  }

  // Passes over every step until one reaches an accepting item or none reaches a new one.
  Outcome run() {
    while (true) {
      const std::size_t before = item_mask_.size();
      const Outcome o = pass();
      old_ = static_cast<std::uint32_t>(before);
      if (o != Outcome::exhausted) return o;
      if (item_mask_.size() == before) return o;
    }
  }
  std::size_t reached() const { return item_mask_.size(); }
  // The tuple found, over the union of the positive operands' tracks (when recorded).
  Witness_tuple found() const { return nodes_->rooted_at(found_); }

private:
  // An operand: its rules by their symbols on its tracks (a key), and the sets of its states that
  // items reach.
  struct Operand {
    Operand(const Dense_ta& a, std::vector<std::uint32_t> p)
        : ta(&a), pos(std::move(p)), final(a.states(), 0) {
      for (State f : a.finals())
        final[f] = 1;
      std::vector<std::uint32_t> key_of(a.rule_count());
      for (std::uint32_t r = 0; r < a.rule_count(); ++r) {
        const auto [k, fresh] =
            keys.insert(std::vector<std::uint32_t>(a.sym(r).begin(), a.sym(r).end()));
        key_of[r] = k;
        // Symbols decide the arity; the largest keeps a memo key whole whatever a rule says.
        if (fresh) key_arity.push_back(0);
        key_arity[k] = std::max(key_arity[k], static_cast<std::uint32_t>(a.arity(r)));
      }
      by_key = Lists::build(keys.size(), [&key_of](const auto& add) {
        for (std::uint32_t r = 0; r < key_of.size(); ++r)
          add(key_of[r], r);
      });
    }
    const Dense_ta* ta;
    std::vector<std::uint32_t> pos; // its tracks among all
    std::vector<char> final;
    Vec_ids keys;
    std::vector<std::uint32_t> key_arity;
    Lists by_key;
    Vec_ids sets; // ascending
    Vec_ids memo; // (key, child sets) met
    std::vector<std::uint32_t> memo_value;
  };

  // Each positive operand after one sharing as many tracks with those before it as any (a shared
  // track rules out most symbol vectors at once).
  static std::vector<std::size_t> operand_order(const std::vector<std::vector<std::uint32_t>>& ps,
                                                std::size_t tracks) {
    std::vector<std::size_t> order;
    std::vector<char> placed(ps.size(), 0), seen(tracks, 0);
    for (std::size_t n = 0; n < ps.size(); ++n) {
      std::size_t best = ps.size(), best_shared = 0;
      for (std::size_t i = 0; i < ps.size(); ++i) {
        if (placed[i]) continue;
        std::size_t shared = 0;
        for (std::uint32_t x : ps[i])
          shared += seen[x] != 0;
        if (best == ps.size() || shared > best_shared) {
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

  // Choice c of positive operand i (its c-th key, or out past the last): whether its symbols
  // agree with those fixed before it. Applied either way; undone by `undo(i)`.
  bool apply(std::size_t i, std::uint32_t c) {
    const Operand& o = ops_[i];
    const std::uint32_t before = i == 0 ? 0 : arity_[i - 1];
    const bool out = c == o.keys.size();
    key_[i] = out ? kNone : c;
    arity_[i] = out ? before : std::max(before, o.key_arity[c]);
    const std::vector<std::uint32_t>* s = out ? nullptr : &o.keys.value(c);
    for (std::size_t t = 0; t < o.pos.size(); ++t)
      if (!assign(o.pos[t], s ? (*s)[t] : kAbsent)) return false;
    return true;
  }

  // The positive operands present at child j of the step chosen (a bit each, at most 64).
  std::uint64_t child_mask(std::uint32_t j) const {
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < positives_; ++i)
      if (key_[i] != kNone && j < ops_[i].key_arity[key_[i]]) m |= std::uint64_t{1} << i;
    return m;
  }
  std::uint64_t own_mask() const {
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < positives_; ++i)
      if (key_[i] != kNone) m |= std::uint64_t{1} << i;
    return m;
  }

  // Forms the items of the step chosen, one per choice of a live item at each child; whether one
  // accepts.
  bool complete() {
    const std::uint64_t mask = own_mask();
    if (mask == 0) return false; // some track is present at every position
    const std::uint32_t arity = arity_.back();
    kid_lists_.clear();
    for (std::uint32_t j = 0; j < arity; ++j) {
      const auto it = by_mask_.find(child_mask(j));
      if (it == by_mask_.end()) return false;
      kid_lists_.push_back(it->second);
    }
    // Semi-naively: a choice of items all made before the previous pass began was formed in it.
    if (arity == 0) {
      if (old_ > 0) return false;
      pick_.clear();
      return add_item(mask);
    }
    for (std::uint32_t d = 0; d < arity; ++d) {
      // Items older than the previous pass before position d, a newer one at d, any after it.
      lo_.assign(arity, 0);
      hi_.assign(arity, kNone);
      for (std::uint32_t j = 0; j <= d; ++j) {
        const std::vector<std::uint32_t>& list = lists_[kid_lists_[j]];
        const auto split = static_cast<std::uint32_t>(
            std::lower_bound(list.begin(), list.end(), old_) - list.begin());
        (j < d ? hi_[j] : lo_[j]) = split;
      }
      pick_ = lo_;
      bool any = true;
      for (std::uint32_t j = 0; j < arity && any; ++j)
        any = settle(j);
      if (!any) continue;
      do {
        if (!spend(1 + arity)) return false;
        if (add_item(mask)) return true;
      } while (next_pick(arity));
    }
    return false;
  }
  // The end of pick j's range.
  std::uint32_t end(std::uint32_t j) const {
    return std::min<std::uint32_t>(hi_[j],
                                   static_cast<std::uint32_t>(lists_[kid_lists_[j]].size()));
  }
  // Moves pick j to the first live item of its range at or after it; whether there is one.
  bool settle(std::uint32_t j) {
    const std::vector<std::uint32_t>& list = lists_[kid_lists_[j]];
    while (pick_[j] < end(j) && !live_[list[pick_[j]]])
      ++pick_[j];
    return pick_[j] < end(j);
  }
  bool next_pick(std::uint32_t arity) {
    for (std::uint32_t j = arity; j-- > 0;) {
      ++pick_[j];
      if (settle(j)) {
        bool any = true;
        for (std::uint32_t k = j + 1; k < arity && any; ++k) {
          pick_[k] = lo_[k];
          any = settle(k);
        }
        if (any) return true;
      }
    }
    return false;
  }

  // The set of operand i's states that the node of the step and the child items reach: with
  // key `k` of its symbols (kNone: no rule has them), or absent when its tracks all are.
  std::uint32_t successor(std::size_t i) {
    Operand& o = ops_[i];
    std::uint32_t k = kNone;
    if (i < positives_) {
      if (key_[i] == kNone) return kAbsentSet;
      k = key_[i];
    } else {
      nkey_.clear();
      bool present = false;
      for (std::uint32_t p : o.pos) {
        nkey_.push_back(sym_[p]);
        present = present || sym_[p] != kAbsent;
      }
      if (!present) return kAbsentSet;
      k = o.keys.find(nkey_);
    }
    set_.clear();
    if (k == kNone) return o.sets.intern(set_);
    // Answers depend on the key and the child sets only, met again and again.
    memo_key_.assign(1, k);
    for (std::uint32_t j = 0; j < o.key_arity[k]; ++j)
      memo_key_.push_back(item_sets_[kids_[j] * ops_.size() + i]);
    if (const std::uint32_t m = o.memo.find(memo_key_); m != kNone) return o.memo_value[m];
    o.memo.insert(memo_key_);
    for (const std::uint32_t* r = o.by_key.first(k); r != o.by_key.last(k); ++r) {
      const std::size_t m = o.ta->arity(*r);
      spend(1 + m);
      bool in = true;
      for (std::uint32_t j = 0; j < m && in; ++j) {
        const std::uint32_t s = item_sets_[kids_[j] * ops_.size() + i];
        if (s == kAbsentSet) {
          in = false;
          break;
        }
        const std::vector<std::uint32_t>& have = o.sets.value(s);
        in = std::binary_search(have.begin(), have.end(), o.ta->args_of(*r)[j]);
      }
      if (in) set_.push_back(o.ta->targets()[*r]);
    }
    std::sort(set_.begin(), set_.end());
    set_.erase(std::unique(set_.begin(), set_.end()), set_.end());
    o.memo_value.push_back(o.sets.intern(set_));
    return o.memo_value.back();
  }
  // Whether set a of operand i lies inside set b (absent only inside absent).
  bool inside(std::size_t i, std::uint32_t a, std::uint32_t b) const {
    if (a == b) return true;
    if (a == kAbsentSet || b == kAbsentSet) return false;
    const std::vector<std::uint32_t>&x = ops_[i].sets.value(a), &y = ops_[i].sets.value(b);
    return std::includes(y.begin(), y.end(), x.begin(), x.end());
  }
  // One bit per (operand, state) of the positive sets and of the subtracted ones, hashed into a
  // word each: an item holds another only if its positive bits include the other's and its
  // subtracted bits lie inside the other's.
  struct Filter {
    std::uint64_t pos = 0, neg = 0;
  };
  Filter filter(const std::uint32_t* s) const {
    Filter f;
    for (std::size_t i = 0; i < ops_.size(); ++i) {
      if (s[i] == kAbsentSet) continue;
      std::uint64_t& w = i < positives_ ? f.pos : f.neg;
      for (const std::uint32_t q : ops_[i].sets.value(s[i]))
        w |=
            std::uint64_t{1} << (((q * 0x9E3779B97F4A7C15ULL) ^ (i * 0xC2B2AE3D27D4EB4FULL)) >> 58);
    }
    return f;
  }
  // Whether item `it` keeps out the sets `s`: positive sets including them, subtracted ones
  // inside them.
  bool holds(std::uint32_t it, const std::uint32_t* s) const {
    const std::uint32_t* own = item_sets_.data() + std::size_t{it} * ops_.size();
    for (std::size_t i = 0; i < ops_.size(); ++i)
      if (i < positives_ ? !inside(i, s[i], own[i]) : !inside(i, own[i], s[i])) return false;
    return true;
  }
  bool held_by(std::uint32_t it, const std::uint32_t* s) const {
    const std::uint32_t* own = item_sets_.data() + std::size_t{it} * ops_.size();
    for (std::size_t i = 0; i < ops_.size(); ++i)
      if (i < positives_ ? !inside(i, own[i], s[i]) : !inside(i, s[i], own[i])) return false;
    return true;
  }

  // Adds the item of the step over the items picked, unless a positive set is empty or a live
  // item with the same operands present holds it; items it holds are no longer picked (they stay
  // listed: picks under way index the lists). Whether it is new and accepts.
  bool add_item(std::uint64_t mask) {
    kids_.clear();
    for (std::uint32_t j = 0; j < pick_.size(); ++j)
      kids_.push_back(lists_[kid_lists_[j]][pick_[j]]);
    sets_.clear();
    for (std::size_t i = 0; i < ops_.size(); ++i) {
      sets_.push_back(successor(i));
      if (i < positives_ && sets_.back() != kAbsentSet && ops_[i].sets.value(sets_.back()).empty())
        return false;
    }
    // An item made before, live or held by a live one, adds nothing.
    seen_key_.assign({static_cast<std::uint32_t>(mask), static_cast<std::uint32_t>(mask >> 32)});
    seen_key_.insert(seen_key_.end(), sets_.begin(), sets_.end());
    if (seen_.find(seen_key_) != kNone) return false;
    seen_.insert(seen_key_);
    auto [it, fresh] = by_mask_.try_emplace(mask, static_cast<std::uint32_t>(lists_.size()));
    if (fresh) {
      lists_.emplace_back();
      live_lists_.emplace_back();
    }
    const std::uint32_t list = it->second;
    std::vector<std::uint32_t>& live = live_lists_[list];
    spend(live.size());
    const Filter f = filter(sets_.data());
    for (const std::uint32_t i : live)
      if ((f.pos & ~filters_[i].pos) == 0 && (filters_[i].neg & ~f.neg) == 0 &&
          holds(i, sets_.data()))
        return false;
    for (const std::uint32_t i : live)
      if ((filters_[i].pos & ~f.pos) == 0 && (f.neg & ~filters_[i].neg) == 0 &&
          held_by(i, sets_.data()))
        live_[i] = 0;
    std::erase_if(live, [this](std::uint32_t i) { return !live_[i]; });
    const auto id = static_cast<std::uint32_t>(item_mask_.size());
    item_mask_.push_back(mask);
    item_sets_.insert(item_sets_.end(), sets_.begin(), sets_.end());
    live_.push_back(1);
    filters_.push_back(f);
    lists_[list].push_back(id);
    live.push_back(id);
    // The node of the item: the symbols chosen and the child items, each added before it (so
    // numbered as items are).
    if (nodes_) nodes_->add(sym_.data(), kids_.data(), kids_.size());
    bool accepting = true;
    for (std::size_t i = 0; i < ops_.size() && accepting; ++i) {
      if (sets_[i] == kAbsentSet) {
        accepting = i >= positives_;
        continue;
      }
      bool has_final = false;
      for (const State q : ops_[i].sets.value(sets_[i]))
        has_final = has_final || ops_[i].final[q];
      accepting = (i < positives_) == has_final;
    }
    if (accepting) found_ = id;
    return accepting;
  }

  // Every step whose children are reached, once; new items are used as soon as they are met.
  Outcome pass() {
    std::size_t level = 0;
    next_[0] = 0;
    mark_[0] = trail_.size();
    while (true) {
      undo(level);
      bool ok = false;
      const std::size_t choices = ops_[level].keys.size() + 1;
      while (!ok && next_[level] < choices) {
        if (!spend(1 + ops_[level].pos.size())) return Outcome::over_budget;
        ok = apply(level, static_cast<std::uint32_t>(next_[level]++));
        if (!ok) undo(level);
      }
      if (spent_ > work_) return Outcome::over_budget;
      if (!ok) {
        if (level == 0) return Outcome::exhausted;
        --level;
        continue;
      }
      if (level + 1 < positives_) {
        ++level;
        next_[level] = 0;
        mark_[level] = trail_.size();
        continue;
      }
      if (complete()) return Outcome::found;
      if (spent_ > work_) return Outcome::over_budget;
    }
  }

  std::vector<Operand> ops_; // the positive ones first
  std::size_t positives_ = 0;
  std::uint64_t work_, spent_ = 0;
  std::vector<Sym> sym_;             // per track
  std::vector<std::uint32_t> trail_; // tracks fixed, in order
  std::vector<std::size_t> next_, mark_;
  std::vector<std::uint32_t> key_,
      arity_; // per positive operand: its key (kNone: out), arity so far
  std::unordered_map<std::uint64_t, std::uint32_t> by_mask_; // operands present -> list
  std::vector<std::vector<std::uint32_t>> lists_;            // items, live or held
  std::vector<std::vector<std::uint32_t>> live_lists_;       // the live ones
  std::vector<std::uint64_t> item_mask_;                     // per item
  std::vector<std::uint32_t> item_sets_;                     // per item: its set per operand
  std::vector<char> live_;                                   // per item
  std::vector<Filter> filters_;                              // per item
  std::uint32_t found_ = kNone;
  std::vector<std::uint32_t> kid_lists_, pick_, lo_, hi_, kids_, nkey_, set_, sets_;
  std::uint32_t old_ = 0; // items made before the previous pass began
  Vec_ids seen_;          // every item made: the operands present and the sets
  std::vector<std::uint32_t> seen_key_, memo_key_;
  std::optional<Witness_tuple> nodes_; // per item, when a witness is asked for
};

} // namespace

std::optional<bool> join_minus_empty_within(const std::vector<const Dense_ta*>& as,
                                            const std::vector<const std::vector<Nat>*>& tracks,
                                            const std::vector<const Dense_ta*>& ns,
                                            const std::vector<const std::vector<Nat>*>& n_tracks,
                                            std::uint64_t work, Witness_tuple* witness) {
  for (const Dense_ta* a : as)
    debug_check(*a);
  for (const Dense_ta* a : ns)
    debug_check(*a);
  // Operands present are a bit each; a subtracted automaton reads the symbols the positive
  // operands fix, so its tracks must be theirs.
  if (as.empty() || as.size() > 64) return std::nullopt;
  std::vector<Nat> all;
  for (const std::vector<Nat>* t : tracks) {
    if (t->empty()) return std::nullopt;
    all.insert(all.end(), t->begin(), t->end());
  }
  std::sort(all.begin(), all.end(), LessBy<Nat>{});
  for (const std::vector<Nat>* t : n_tracks)
    if (t->empty() || !std::includes(all.begin(), all.end(), t->begin(), t->end(), LessBy<Nat>{}))
      return std::nullopt;
  stats::Scope scope("automata.witness.minus");
  Minus_search search(as, tracks, ns, n_tracks, work, witness != nullptr);
  const auto outcome = search.run();
  scope.size(search.reached(), 0);
  switch (outcome) {
  case Minus_search::Outcome::found:
    if (witness) *witness = search.found();
    return false;
  case Minus_search::Outcome::exhausted:
    return true;
  default:
    return std::nullopt;
  }
}

} // namespace quorlin::zep::dense
