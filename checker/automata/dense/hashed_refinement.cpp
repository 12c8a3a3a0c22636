#include "checker/automata/dense/hashed_refinement.hpp"

#include "checker/automata/dense/lists.hpp"

#include <algorithm>
#include <memory>

namespace quorlin::zep::dense {

namespace {

// How many items into a state have each class hash, for states with many items. Open addressing
// with linear probing, at most half full; an entry whose count drops to zero is removed by
// shifting the entries after it back. It holds one entry per distinct class of a state, often far
// fewer than the items, so it starts small and doubles as needed.
class Class_counts {
public:
  Class_counts() : slots_(16), mask_(15) {}

  // Counts one more item of class hash h into t; true when it is the first.
  bool add(State t, std::uint64_t h) {
    if (2 * (size_ + 1) > slots_.size()) grow(); // room for a new entry, should h be one
    std::size_t i = home(t, h);
    for (; slots_[i].count != 0; i = (i + 1) & mask_)
      if (slots_[i].target == t && slots_[i].hash == h) return ++slots_[i].count == 1;
    slots_[i] = Slot{h, t, 1};
    ++size_;
    return true;
  }

  // Counts one item of class hash h into t less (it was counted); true when it was the last.
  bool remove(State t, std::uint64_t h) {
    std::size_t i = home(t, h);
    while (slots_[i].target != t || slots_[i].hash != h || slots_[i].count == 0)
      i = (i + 1) & mask_;
    if (--slots_[i].count > 0) return false;
    // An entry may fill the hole when the hole lies between its home and its slot.
    std::size_t hole = i;
    for (std::size_t j = (i + 1) & mask_; slots_[j].count != 0; j = (j + 1) & mask_) {
      const std::size_t k = home(slots_[j].target, slots_[j].hash);
      if (((j - k) & mask_) >= ((j - hole) & mask_)) {
        slots_[hole] = slots_[j];
        hole = j;
      }
    }
    slots_[hole].count = 0;
    --size_;
    return true;
  }

private:
  struct Slot {
    std::uint64_t hash = 0;
    State target = 0;
    std::uint32_t count = 0; // 0: empty
  };
  std::size_t home(State t, std::uint64_t h) const {
    return static_cast<std::size_t>(mix_bits(h ^ (t * 0x9e3779b97f4a7c15ULL))) & mask_;
  }
  void grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& e : old)
      if (e.count != 0) {
        std::size_t i = home(e.target, e.hash);
        while (slots_[i].count != 0)
          i = (i + 1) & mask_;
        slots_[i] = e;
      }
  }

  std::vector<Slot> slots_;
  std::size_t mask_;
  std::size_t size_ = 0; // entries in use
};

// The items regrouped by target, each as one record of words [class hash (two words), target,
// symbol key, arity, argument states...]: the records into a state lie side by side, so looking
// through them reads a few cache lines, and a record is reached from its offset alone.
class Records {
public:
  static constexpr std::uint32_t kTarget = 2, kKey = 3, kArity = 4, kArgs = 5;

  Records(const Items& items, State states) : start_(states + std::size_t{1}, 0) {
    for (std::size_t i = 0; i < items.size(); ++i)
      start_[items.target(i) + 1] += static_cast<std::uint32_t>(kArgs + items.arity(i));
    for (State q = 0; q < states; ++q)
      start_[q + 1] += start_[q];
    // Every word is written before it is read (the class hashes by the first pass of the
    // refinement), most in no order: clearing them first would only cost a pass.
    words_ = std::make_unique_for_overwrite<std::uint32_t[]>(start_[states]);
    std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
      std::uint32_t* w = words_.get() + fill[items.target(i)];
      const std::size_t n = items.arity(i);
      fill[items.target(i)] += static_cast<std::uint32_t>(kArgs + n);
      w[kTarget] = items.target(i);
      w[kKey] = items.key(i);
      w[kArity] = static_cast<std::uint32_t>(n);
      std::copy(items.args(i), items.args(i) + n, w + kArgs);
    }
  }

  std::uint32_t first(State q) const { return start_[q]; }
  std::uint32_t last(State q) const { return start_[q + 1]; }
  std::uint32_t next(std::uint32_t r) const { return r + kArgs + words_[r + kArity]; }
  std::size_t count(State q) const {
    std::size_t n = 0;
    for (std::uint32_t r = first(q); r != last(q); r = next(r))
      ++n;
    return n;
  }
  std::uint32_t target(std::uint32_t r) const { return words_[r + kTarget]; }
  std::uint32_t arity(std::uint32_t r) const { return words_[r + kArity]; }
  const State* args(std::uint32_t r) const { return words_.get() + r + kArgs; }

  std::uint64_t hash(std::uint32_t r) const {
    return words_[r] | static_cast<std::uint64_t>(words_[r + 1]) << 32;
  }
  void set_hash(std::uint32_t r, std::uint64_t h) {
    words_[r] = static_cast<std::uint32_t>(h);
    words_[r + 1] = static_cast<std::uint32_t>(h >> 32);
  }
  // The hash of the class of record r (symbol key, arity, argument blocks) under `block`.
  std::uint64_t class_hash(std::uint32_t r, const std::vector<State>& block) const {
    const std::uint32_t n = arity(r);
    // Offset so that no small class hashes to 0, the sum of no classes at all.
    std::uint64_t h =
        mix_bits(((static_cast<std::uint64_t>(words_[r + kKey]) << 8) ^ n) + 0x2545f4914f6cdd1dULL);
    for (std::uint32_t k = 0; k < n; ++k)
      h = mix_bits(h ^ (block[args(r)[k]] + 0x9e3779b97f4a7c15ULL));
    return h;
  }
  // Whether records r and s have the same class under `block`.
  bool same_class(std::uint32_t r, std::uint32_t s, const std::vector<State>& block) const {
    if (words_[r + kKey] != words_[s + kKey] || arity(r) != arity(s)) return false;
    for (std::uint32_t k = 0; k < arity(r); ++k)
      if (block[args(r)[k]] != block[args(s)[k]]) return false;
    return true;
  }

private:
  std::vector<std::uint32_t> start_; // of the records into each state
  std::unique_ptr<std::uint32_t[]> words_;
};

// Refines one block of all states until the members of every block have the same sum of class
// hashes over their distinct item classes (see refine.hpp).
class Refinement {
public:
  Refinement(const Items& items, State states, std::uint64_t hash_mask)
      : rec_(items, states), mask_(hash_mask), large_(states, 0), block_(states, 0),
        place_(states, 0), sum_(states, 0), dirty_mark_(states, 0), seen_(states, 0) {
    uses_ = Lists::build(states, [this, states](const auto& add) {
      for (State q = 0; q < states; ++q)
        for (std::uint32_t r = rec_.first(q); r != rec_.last(q); r = rec_.next(r))
          for (std::uint32_t k = 0; k < rec_.arity(r); ++k)
            add(rec_.args(r)[k], r);
    });
    for (State q = 0; q < states; ++q) {
      large_[q] = rec_.count(q) > kScan;
      resum(q);
    }
    if (states == 0) return;
    first_.push_back(0);
    end_.push_back(states);
    ref_.push_back(0);
    elems_.resize(states);
    for (State q = 0; q < states; ++q) {
      place_[q] = q;
      elems_[q] = q;
      mark_dirty(q);
    }
  }

  Hashed_partition run(State most) {
    while (!dirty_.empty()) {
      // The dirty states grouped by block. Only the block being split loses members, so the
      // grouping holds for the whole round.
      keyed_.clear();
      for (State q : dirty_)
        keyed_.push_back(static_cast<std::uint64_t>(block_[q]) << 32 | q);
      dirty_.clear();
      std::sort(keyed_.begin(), keyed_.end());
      round_.clear();
      for (std::uint64_t k : keyed_)
        round_.push_back(static_cast<State>(k));
      for (std::size_t i = 0; i < round_.size();) {
        const State b = block_[round_[i]];
        std::size_t j = i;
        for (; j < round_.size() && block_[round_[j]] == b; ++j)
          dirty_mark_[round_[j]] = 0;
        split(b, i, j);
        i = j;
      }
      const State blocks = static_cast<State>(first_.size());
      // Blocks only split: past `most` the result cannot come back below it, and once every
      // state is a block of its own the partition is final (and stable).
      if (blocks > most) return Hashed_partition{std::move(block_), blocks, false, true};
      if (blocks == block_.size()) return Hashed_partition{std::move(block_), blocks, true, false};
      refresh_moved();
    }
    const bool stable = is_stable();
    return Hashed_partition{std::move(block_), static_cast<State>(first_.size()), stable, false};
  }

private:
  // States with at most this many items into them find out whether a class is among them by
  // looking through their records; the others keep counts in a table.
  static constexpr std::size_t kScan = 8;
  // A round whose moved states have more than 1/kWhole of all argument places refreshes every
  // record in one pass.
  static constexpr std::size_t kWhole = 8;

  struct Group {
    std::uint64_t sum;
    std::size_t begin, end; // its dirty states in round_
    std::size_t size;       // with the untouched states when it is their group
  };

  void mark_dirty(State q) {
    if (dirty_mark_[q]) return;
    dirty_mark_[q] = 1;
    dirty_.push_back(q);
  }

  // Whether a record into q other than r, among those before `end`, has class hash h.
  bool held(State q, std::uint64_t h, std::uint32_t r, std::uint32_t end) const {
    for (std::uint32_t s = rec_.first(q); s != end; s = rec_.next(s))
      if (s != r && rec_.hash(s) == h) return true;
    return false;
  }

  // Splits block b by the sums of its dirty states round_[begin .. end). Every other member is
  // untouched or dirty for a later round; the untouched ones still have the sum ref_[b].
  void split(State b, std::size_t begin, std::size_t end) {
    const std::size_t untouched = end_[b] - first_[b] - (end - begin);
    if (end - begin > 1) {
      by_sum_.clear();
      for (std::size_t k = begin; k < end; ++k)
        by_sum_.emplace_back(sum_[round_[k]], round_[k]);
      std::sort(by_sum_.begin(), by_sum_.end());
      for (std::size_t k = begin; k < end; ++k)
        round_[k] = by_sum_[k - begin].second;
    }
    groups_.clear();
    std::size_t rest = kNone; // the group of the untouched states
    for (std::size_t i = begin; i < end;) {
      std::size_t j = i + 1;
      while (j < end && sum_[round_[j]] == sum_[round_[i]])
        ++j;
      groups_.push_back(Group{sum_[round_[i]], i, j, j - i});
      if (untouched > 0 && sum_[round_[i]] == ref_[b]) {
        rest = groups_.size() - 1;
        groups_.back().size += untouched;
      }
      i = j;
    }
    if (untouched > 0 && rest == kNone) {
      rest = groups_.size();
      groups_.push_back(Group{ref_[b], end, end, untouched});
    }
    std::size_t largest = 0;
    for (std::size_t g = 1; g < groups_.size(); ++g)
      if (groups_[g].size > groups_[largest].size) largest = g;
    // When the untouched states move, the largest group is of dirty states only and outnumbers
    // them, so listing the block costs at most twice its dirty states.
    moving_.clear();
    if (rest != kNone && rest != largest) {
      for (std::size_t k = begin; k < end; ++k)
        seen_[round_[k]] = 1;
      for (std::uint32_t k = first_[b]; k != end_[b]; ++k)
        if (!seen_[elems_[k]]) moving_.push_back(elems_[k]);
      for (std::size_t k = begin; k < end; ++k)
        seen_[round_[k]] = 0;
    }
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      if (g == largest) continue;
      // The group's states go to the end of b's range, which then becomes the new block's.
      const std::uint32_t last = end_[b];
      for (std::size_t k = groups_[g].begin; k < groups_[g].end; ++k)
        take_out(round_[k], b);
      if (g == rest)
        for (State q : moving_)
          take_out(q, b);
      const State fresh = static_cast<State>(first_.size());
      first_.push_back(end_[b]);
      end_.push_back(last);
      ref_.push_back(groups_[g].sum);
      for (std::uint32_t k = end_[b]; k != last; ++k) {
        block_[elems_[k]] = fresh;
        moved_.push_back(elems_[k]);
      }
    }
    ref_[b] = groups_[largest].sum;
  }

  // Swaps q to the end of the range of its block b and shortens the range by one.
  void take_out(State q, State b) {
    const std::uint32_t at = place_[q];
    const std::uint32_t back = --end_[b];
    const State other = elems_[back];
    elems_[at] = other;
    place_[other] = at;
    elems_[back] = q;
    place_[q] = back;
  }

  // Brings the records over the states moved this round up to date; the targets whose sums
  // change become dirty. Records are reached through the uses of the moved states, or, when
  // those make up a good part of all records, all of them in one pass in memory order, which
  // costs less than reaching most of them one by one.
  void refresh_moved() {
    std::size_t uses = 0;
    for (State q : moved_)
      uses += uses_.size(q);
    if (uses * kWhole >= uses_.items.size()) {
      refresh_all();
    } else {
      for (State q : moved_)
        for (const std::uint32_t* r = uses_.first(q); r != uses_.last(q); ++r)
          refresh(*r);
    }
    moved_.clear();
  }

  void refresh_all() {
    for (State q = 0; q < block_.size(); ++q) {
      if (large_[q]) {
        for (std::uint32_t r = rec_.first(q); r != rec_.last(q); r = rec_.next(r))
          refresh(r);
        continue;
      }
      const std::uint64_t before = sum_[q];
      sum_[q] = 0;
      resum(q);
      if (sum_[q] != before) mark_dirty(q);
    }
  }

  // Sets the class hashes of the records into q and adds each distinct one to q's sum (from
  // scratch: counted in `counts_` for a large state, which starts with none of them).
  void resum(State q) {
    for (std::uint32_t r = rec_.first(q); r != rec_.last(q); r = rec_.next(r)) {
      const std::uint64_t h = rec_.class_hash(r, block_) & mask_;
      rec_.set_hash(r, h);
      if (large_[q] ? counts_.add(q, h) : !held(q, h, r, r)) sum_[q] += h;
    }
  }

  // Brings the class hash of record r up to date with its argument blocks, and the sum of its
  // target with it.
  void refresh(std::uint32_t r) {
    const std::uint64_t now = rec_.class_hash(r, block_) & mask_;
    const std::uint64_t was = rec_.hash(r);
    if (now == was) return;
    const State t = rec_.target(r);
    rec_.set_hash(r, now);
    bool lost = false, gained = false;
    if (large_[t]) {
      lost = counts_.remove(t, was);
      gained = counts_.add(t, now);
    } else {
      lost = !held(t, was, r, rec_.last(t));
      gained = !held(t, now, r, rec_.last(t));
    }
    if (lost) sum_[t] -= was;
    if (gained) sum_[t] += now;
    if (lost || gained) mark_dirty(t);
  }

  // The distinct classes of the records into q as (class hash, record), ascending; false when
  // two of them share a hash.
  bool classes(State q, std::vector<std::pair<std::uint64_t, std::uint32_t>>& out) const {
    out.clear();
    for (std::uint32_t r = rec_.first(q); r != rec_.last(q); r = rec_.next(r))
      out.emplace_back(rec_.hash(r), r);
    std::sort(out.begin(), out.end());
    std::size_t kept = 0;
    for (std::size_t k = 0; k < out.size(); ++k) {
      if (kept > 0 && out[kept - 1].first == out[k].first) {
        if (!rec_.same_class(out[kept - 1].second, out[k].second, block_)) return false;
        continue;
      }
      out[kept++] = out[k];
    }
    out.resize(kept);
    return true;
  }

  // Whether every member of each block has exactly the classes of the block's first member. The
  // class hashes are up to date, so this compares short sorted lists and checks each match.
  bool is_stable() const {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> first, other;
    for (State b = 0; b < first_.size(); ++b) {
      if (!classes(elems_[first_[b]], first)) return false;
      for (std::uint32_t k = first_[b] + 1; k < end_[b]; ++k) {
        if (!classes(elems_[k], other) || other.size() != first.size()) return false;
        for (std::size_t c = 0; c < first.size(); ++c)
          if (other[c].first != first[c].first ||
              !rec_.same_class(other[c].second, first[c].second, block_))
            return false;
      }
    }
    return true;
  }

  Records rec_;
  std::uint64_t mask_;
  Lists uses_;                      // the records over each state, by offset
  std::vector<std::uint8_t> large_; // states whose classes are counted in counts_
  Class_counts counts_;
  std::vector<State> block_;
  // The states grouped by block: block b holds elems_[first_[b] .. end_[b]), and state q sits
  // at elems_[place_[q]].
  std::vector<State> elems_;
  std::vector<std::uint32_t> place_, first_, end_;
  std::vector<std::uint64_t> sum_; // sum of the distinct class hashes into each state
  std::vector<std::uint64_t> ref_; // the sum of each block's untouched members
  std::vector<State> dirty_, round_, moving_, moved_;
  std::vector<std::uint8_t> dirty_mark_; // in dirty_ or in the part of round_ not split yet
  std::vector<std::uint8_t> seen_;       // scratch marks of one split, cleared after use
  std::vector<Group> groups_;
  std::vector<std::uint64_t> keyed_;                    // (block, state) to group a round
  std::vector<std::pair<std::uint64_t, State>> by_sum_; // (sum, state) to order a block
};

} // namespace

Hashed_partition hashed_refinement(const Items& items, State states, std::uint64_t hash_mask,
                                   State most) {
  return Refinement(items, states, hash_mask).run(most);
}

} // namespace quorlin::zep::dense
