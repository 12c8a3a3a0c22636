// Dense ids for the composite keys of the constructions: pairs of numbers and short vectors of
// numbers (state sets, tuples of states, symbol tuples), numbered in the order they are first met.
// Each new id charges the work budget for what it stores.
#pragma once

#include "base/work_budget.hpp"
#include "checker/automata/dense/dense_ta.hpp"

#include <cstddef>
#include <cstdint>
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

// Vectors of small numbers (an ascending vector is a set) as dense ids.
class Vec_ids {
public:
  // The id of `v`, and whether it is new.
  std::pair<std::uint32_t, bool> insert(std::vector<std::uint32_t> v) {
    auto [it, fresh] = ids_.try_emplace(std::move(v), static_cast<std::uint32_t>(values_.size()));
    if (fresh) {
      charge_work(it->first.size() + 1);
      values_.push_back(&it->first);
    }
    return {it->second, fresh};
  }
  std::uint32_t intern(const std::vector<std::uint32_t>& v) { return insert(v).first; }
  // The id of `v`, or kNone.
  std::uint32_t find(const std::vector<std::uint32_t>& v) const {
    auto it = ids_.find(v);
    return it == ids_.end() ? kNone : it->second;
  }
  const std::vector<std::uint32_t>& value(std::uint32_t id) const { return *values_[id]; }
  std::size_t size() const noexcept { return values_.size(); }

private:
  std::unordered_map<std::vector<std::uint32_t>, std::uint32_t, Ids_hash> ids_;
  std::vector<const std::vector<std::uint32_t>*> values_; // into the keys, which never move
};

// Pairs of 32-bit numbers as dense ids.
class Pair_ids {
public:
  static std::uint64_t key(std::uint32_t x, std::uint32_t y) {
    return (static_cast<std::uint64_t>(x) << 32) | y;
  }
  // The id of (x, y), and whether it is new.
  std::pair<std::uint32_t, bool> insert(std::uint32_t x, std::uint32_t y) {
    auto [it, fresh] = ids_.emplace(key(x, y), static_cast<std::uint32_t>(pairs_.size()));
    if (fresh) {
      charge_work(1);
      pairs_.emplace_back(x, y);
    }
    return {it->second, fresh};
  }
  // The id of (x, y), or kNone.
  std::uint32_t find(std::uint32_t x, std::uint32_t y) const {
    auto it = ids_.find(key(x, y));
    return it == ids_.end() ? kNone : it->second;
  }
  const std::pair<std::uint32_t, std::uint32_t>& pair(std::uint32_t id) const { return pairs_[id]; }
  std::size_t size() const noexcept { return pairs_.size(); }

private:
  std::unordered_map<std::uint64_t, std::uint32_t> ids_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs_;
};

} // namespace quorlin::zep::dense
