// Dense ids for the composite keys of the constructions: pairs of numbers and short vectors of
// numbers (state sets, tuples of states, symbol tuples), numbered in the order they are first met.
// Each new id charges the work budget for what it stores.
#pragma once

#include "base/work_budget.hpp"
#include "checker/automata/dense/dense_ta.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlin::zep::dense {

struct Ids_hash {
  std::size_t operator()(const std::vector<std::uint32_t>& v) const noexcept {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ v.size();
    for (std::uint32_t x : v) {
      h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      h *= 0xff51afd7ed558ccdULL;
    }
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

// Vectors of small numbers (an ascending vector is a set) as dense ids. The values live in a
// deque (a reference to one stays valid while others are added), and an open-addressing table
// of ids finds them by hash: the subset constructions intern one set per pair they meet, and a
// node-based map paid an allocation per set beside the set's own, and as much again to free.
class Vec_ids {
public:
  // The id of `v`, and whether it is new.
  std::pair<std::uint32_t, bool> insert(std::vector<std::uint32_t> v) {
    if (slots_.empty()) grow();
    const std::uint64_t h = Ids_hash{}(v);
    std::size_t at = place(v, h);
    if (slots_[at] != kNone) return {slots_[at], false};
    charge_work(v.size() + 1);
    const auto id = static_cast<std::uint32_t>(values_.size());
    values_.push_back(std::move(v));
    hashes_.push_back(h);
    if (2 * values_.size() > slots_.size()) {
      grow();
      at = place(values_.back(), h);
    }
    slots_[at] = id;
    return {id, true};
  }
  // Copies `v` only when it is new.
  std::uint32_t intern(const std::vector<std::uint32_t>& v) {
    if (const std::uint32_t id = find(v); id != kNone) return id;
    return insert(v).first;
  }
  // The id of `v`, or kNone.
  std::uint32_t find(const std::vector<std::uint32_t>& v) const {
    return slots_.empty() ? kNone : slots_[place(v, Ids_hash{}(v))];
  }
  const std::vector<std::uint32_t>& value(std::uint32_t id) const { return values_[id]; }
  std::size_t size() const noexcept { return values_.size(); }

private:
  // The slot holding v's id, or the free slot where it would go.
  std::size_t place(const std::vector<std::uint32_t>& v, std::uint64_t h) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = start(h, mask);; at = (at + 1) & mask) {
      const std::uint32_t id = slots_[at];
      if (id == kNone || (hashes_[id] == h && values_[id] == v)) return at;
    }
  }
  static std::size_t start(std::uint64_t h, std::size_t mask) {
    return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
  }
  void grow() {
    slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), kNone);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint32_t id = 0; id < values_.size(); ++id) {
      std::size_t at = start(hashes_[id], mask);
      while (slots_[at] != kNone)
        at = (at + 1) & mask;
      slots_[at] = id;
    }
  }

  std::deque<std::vector<std::uint32_t>> values_;
  std::vector<std::uint64_t> hashes_; // per id
  std::vector<std::uint32_t> slots_;  // ids, kNone where free; a power of two, at most half full
};

// Pairs of 32-bit numbers as dense ids. An open-addressing table of ids into the pair list (one
// probe sequence in a flat array): the searches meet millions of pairs, and a node per pair cost
// an allocation each and a chain of cache misses per lookup.
class Pair_ids {
public:
  static std::uint64_t key(std::uint32_t x, std::uint32_t y) {
    return (static_cast<std::uint64_t>(x) << 32) | y;
  }
  // The id of (x, y), and whether it is new.
  std::pair<std::uint32_t, bool> insert(std::uint32_t x, std::uint32_t y) {
    if (2 * (pairs_.size() + 1) > slots_.size()) grow();
    const std::uint64_t k = key(x, y);
    std::size_t h = slot(k);
    for (; slots_[h].id != kNone; h = (h + 1) & mask_)
      if (slots_[h].key == k) return {slots_[h].id, false};
    charge_work(1);
    slots_[h] = Slot{k, static_cast<std::uint32_t>(pairs_.size())};
    pairs_.emplace_back(x, y);
    return {slots_[h].id, true};
  }
  // The id of (x, y), or kNone.
  std::uint32_t find(std::uint32_t x, std::uint32_t y) const {
    if (slots_.empty()) return kNone;
    const std::uint64_t k = key(x, y);
    for (std::size_t h = slot(k); slots_[h].id != kNone; h = (h + 1) & mask_)
      if (slots_[h].key == k) return slots_[h].id;
    return kNone;
  }
  const std::pair<std::uint32_t, std::uint32_t>& pair(std::uint32_t id) const { return pairs_[id]; }
  std::size_t size() const noexcept { return pairs_.size(); }

private:
  std::size_t slot(std::uint64_t k) const {
    k = (k ^ (k >> 33)) * 0xff51afd7ed558ccdULL;
    return static_cast<std::size_t>(((k ^ (k >> 33)) * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  void grow() {
    const std::size_t size = slots_.empty() ? 16 : 2 * slots_.size();
    slots_.assign(size, Slot{0, kNone});
    mask_ = size - 1;
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(size));
    for (std::uint32_t id = 0; id < pairs_.size(); ++id) {
      const std::uint64_t k = key(pairs_[id].first, pairs_[id].second);
      std::size_t h = slot(k);
      while (slots_[h].id != kNone)
        h = (h + 1) & mask_;
      slots_[h] = Slot{k, id};
    }
  }
  struct Slot {
    std::uint64_t key;
    std::uint32_t id; // kNone: a free slot
  };
  std::vector<Slot> slots_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs_;
  std::size_t mask_ = 0;
  unsigned shift_ = 64;
};

// A map from 64-bit words to 32-bit values in one flat open-addressing array, as `Pair_ids` and
// for the same reason: lookups by the million, where a node per entry cost an allocation each
// (and as many frees at the end) and a cache miss per probe.
class Word_map {
public:
  // The value of `k`, or null.
  const std::uint32_t* find(std::uint64_t k) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t h = slot(k); slots_[h].used; h = (h + 1) & mask_)
      if (slots_[h].key == k) return &slots_[h].value;
    return nullptr;
  }
  // Adds `k` (not yet in the map) with the value `v`.
  void insert(std::uint64_t k, std::uint32_t v) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    place(Slot{k, v, true});
    ++size_;
  }
  std::size_t size() const noexcept { return size_; }

private:
  struct Slot {
    std::uint64_t key;
    std::uint32_t value;
    bool used;
  };
  std::size_t slot(std::uint64_t k) const {
    k = (k ^ (k >> 33)) * 0xff51afd7ed558ccdULL;
    return static_cast<std::size_t>(((k ^ (k >> 33)) * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  void place(const Slot& s) {
    std::size_t h = slot(s.key);
    while (slots_[h].used)
      h = (h + 1) & mask_;
    slots_[h] = s;
  }
  void grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : 2 * slots_.size(), Slot{0, 0, false});
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots_.size()));
    for (const Slot& s : old)
      if (s.used) place(s);
  }
  std::vector<Slot> slots_;
  std::size_t size_ = 0, mask_ = 0;
  unsigned shift_ = 64;
};

} // namespace quorlin::zep::dense
