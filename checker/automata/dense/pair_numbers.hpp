// Numbers of pairs of states for the pair searches, keyed by one integer per pair.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace quorlin::zep::dense {

// Numbers of pairs of states, by key i * width + j: a direct table when the pair space is small,
// an open-addressing hash table otherwise (one probe sequence in a flat array, no node per
// pair: a node-based map paid an allocation per pair and a chain of cache misses per lookup).
// A caller that only asks whether a pair is known (`numbered` false) gets one bit per pair
// when the pair space allows, and a hash table of the keys alone beyond (half the memory of
// keys with numbers): the set then stays small enough for the caches, and the numbers it
// answers are meaningless (`none` or not is all that counts).
class Pair_numbers {
public:
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::uint64_t table_limit = std::uint64_t{1} << 24;
  static constexpr std::uint64_t bit_limit = std::uint64_t{1} << 29;

  // A caller that expects to meet few of the pairs sets `dense_limit`: a space above it gets
  // the hash table, whose memory follows the pairs met instead of the space.
  explicit Pair_numbers(std::uint64_t space, bool numbered = true,
                        std::uint64_t dense_limit = std::numeric_limits<std::uint64_t>::max())
      : mode_(!numbered && space <= std::min(bit_limit, dense_limit) ? Mode::bits
              : space <= std::min(table_limit, dense_limit)          ? Mode::table
              : numbered                                             ? Mode::hash
                                                                     : Mode::keys) {
    if (mode_ == Mode::bits)
      bits_.assign(static_cast<std::size_t>((space + 63) / 64), 0);
    else if (mode_ == Mode::table)
      table_.assign(static_cast<std::size_t>(space), none);
    else if (mode_ == Mode::hash)
      rehash(std::size_t{1} << 16);
    else
      rehash_keys(std::size_t{1} << 16);
  }

  std::uint32_t find(std::uint64_t key) const {
    if (mode_ == Mode::bits) return (bits_[key / 64] >> (key % 64)) & 1 ? 0 : none;
    if (mode_ == Mode::table) return table_[static_cast<std::size_t>(key)];
    if (mode_ == Mode::keys) {
      for (std::size_t h = slot(key);; h = (h + 1) & mask_) {
        if (keys_[h] == kFree) return none;
        if (keys_[h] == key) return 0;
      }
    }
    for (std::size_t h = slot(key);; h = (h + 1) & mask_) {
      if (slots_[h].id == none) return none;
      if (slots_[h].key == key) return slots_[h].id;
    }
  }
  // Gives `key` the number `next` unless it has one; returns its number and whether it is new.
  std::pair<std::uint32_t, bool> insert(std::uint64_t key, std::uint32_t next) {
    if (mode_ == Mode::bits) {
      std::uint64_t& word = bits_[key / 64];
      const std::uint64_t bit = std::uint64_t{1} << (key % 64);
      if (word & bit) return {0, false};
      word |= bit;
      return {next, true};
    }
    if (mode_ == Mode::table) {
      std::uint32_t& id = table_[static_cast<std::size_t>(key)];
      if (id != none) return {id, false};
      id = next;
      return {next, true};
    }
    return insert_hashed(key, next);
  }

private:
  // The two hashed modes, out of line: the direct modes above stay small enough to inline into
  // the product searches, whose small automata use nothing else.
  [[gnu::noinline]] std::pair<std::uint32_t, bool> insert_hashed(std::uint64_t key,
                                                                 std::uint32_t next) {
    if (mode_ == Mode::keys) {
      if (2 * (used_ + 1) > keys_.size()) rehash_keys(2 * keys_.size());
      std::size_t h = slot(key);
      for (; keys_[h] != kFree; h = (h + 1) & mask_)
        if (keys_[h] == key) return {0, false};
      keys_[h] = key;
      ++used_;
      return {next, true};
    }
    if (2 * (used_ + 1) > slots_.size()) rehash(2 * slots_.size());
    std::size_t h = slot(key);
    for (; slots_[h].id != none; h = (h + 1) & mask_)
      if (slots_[h].key == key) return {slots_[h].id, false};
    slots_[h] = Slot{key, next};
    ++used_;
    return {next, true};
  }

  struct Slot {
    std::uint64_t key;
    std::uint32_t id;
  };
  std::size_t slot(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  void rehash(std::size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{0, none});
    mask_ = size - 1;
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(size));
    for (const Slot& s : old)
      if (s.id != none) {
        std::size_t h = slot(s.key);
        while (slots_[h].id != none)
          h = (h + 1) & mask_;
        slots_[h] = s;
      }
  }

  // A free place of the key table: no key of a space below 2^64 - 1 is all ones.
  static constexpr std::uint64_t kFree = std::numeric_limits<std::uint64_t>::max();
  void rehash_keys(std::size_t size) {
    std::vector<std::uint64_t> old = std::move(keys_);
    keys_.assign(size, kFree);
    mask_ = size - 1;
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(size));
    for (std::uint64_t k : old)
      if (k != kFree) {
        std::size_t h = slot(k);
        while (keys_[h] != kFree)
          h = (h + 1) & mask_;
        keys_[h] = k;
      }
  }

  enum class Mode { bits, table, hash, keys };
  Mode mode_;
  std::vector<std::uint64_t> bits_, keys_;
  std::vector<std::uint32_t> table_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0, mask_ = 0;
  unsigned shift_ = 64;
};

} // namespace quorlin::zep::dense
