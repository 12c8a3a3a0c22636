// The rules and epsilon pairs of a dense automaton read alike for the bisimulation refinement and
// the quotient: an epsilon pair (p, q) is a unary rule from p into q over a symbol of its own.
#pragma once

#include "base/compare.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/ids.hpp"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quorlin::zep::dense {

// The symbol key of an epsilon pair read as a unary rule; symbol keys of rules are below it.
inline constexpr std::uint32_t kEpsilonKey = kNone;

// The rules and epsilon pairs of an automaton as "items": item i < rules is rule i, item
// rules + e is epsilon pair e. Every item has a symbol key, arguments and a target.
class Items {
public:
  explicit Items(const Dense_ta& a) : a_(a), rules_(a.rule_count()) {
    // Symbol entries as one key per distinct row, so that items compare by one number.
    std::unordered_map<std::vector<Sym>, std::uint32_t, Ids_hash> keys;
    sym_key_.reserve(rules_);
    std::vector<Sym> row(a.tracks());
    for (std::size_t r = 0; r < rules_; ++r) {
      row.assign(a.sym(r).begin(), a.sym(r).end());
      sym_key_.push_back(
          keys.try_emplace(row, static_cast<std::uint32_t>(keys.size())).first->second);
    }
  }

  std::size_t size() const noexcept { return rules_ + a_.eps().size(); }
  std::uint32_t key(std::size_t i) const { return i < rules_ ? sym_key_[i] : kEpsilonKey; }
  std::size_t arity(std::size_t i) const { return i < rules_ ? a_.arity(i) : 1; }
  const State* args(std::size_t i) const {
    return i < rules_ ? a_.args_of(i).data() : &a_.eps()[i - rules_].first;
  }
  State target(std::size_t i) const {
    return i < rules_ ? a_.targets()[i] : a_.eps()[i - rules_].second;
  }

private:
  const Dense_ta& a_;
  std::size_t rules_;
  std::vector<std::uint32_t> sym_key_;
};

// Spreads the bits of h over the whole word (a bijection): the class hashes of the refinement.
inline std::uint64_t mix_bits(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  return h ^ (h >> 33);
}

// Orders items by symbol key, arity and argument blocks: equal items are one signature entry.
inline Ordera compare_items(const Items& items, const std::vector<State>& block, std::size_t x,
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

} // namespace quorlin::zep::dense
