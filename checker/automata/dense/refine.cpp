#include "checker/automata/dense/refine.hpp"

#include "checker/automata/dense/hashed_refinement.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

namespace quorlin::zep::dense {

namespace {

// The hash of the class of item i (symbol key, arity, argument blocks) under `block`: only orders
// items here, where classes are told apart exactly.
std::uint64_t class_hash(const Items& items, const std::vector<State>& block, std::size_t i) {
  std::uint64_t h = mix_bits((static_cast<std::uint64_t>(items.key(i)) << 8) ^ items.arity(i));
  const State* args = items.args(i);
  for (std::size_t k = 0; k < items.arity(i); ++k)
    h = mix_bits(h ^ (block[args[k]] + 0x9e3779b97f4a7c15ULL));
  return h;
}

// Class ids of the items under `block`: equal exactly when symbol key, arity and argument blocks
// are equal.
std::vector<std::uint32_t> exact_classes(const Items& items, const std::vector<State>& block) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    keyed[i] = {class_hash(items, block, i), static_cast<std::uint32_t>(i)};
  std::sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
    if (x.first != y.first) return x.first < y.first;
    return compare_items(items, block, x.second, y.second) == Ordera::Lt;
  });
  std::vector<std::uint32_t> out(items.size());
  std::uint32_t id = 0;
  for (std::size_t k = 0; k < keyed.size(); ++k) {
    if (k > 0 && (keyed[k - 1].first != keyed[k].first ||
                  compare_items(items, block, keyed[k - 1].second, keyed[k].second) != Ordera::Eqa))
      ++id;
    out[keyed[k].second] = id;
  }
  return out;
}

std::uint64_t pair_key(std::uint32_t x, std::uint32_t y) {
  return (static_cast<std::uint64_t>(x) << 32) | y;
}

// The distinct (target, class) pairs of the items, ascending.
std::vector<std::uint64_t> target_classes(const Items& items,
                                          const std::vector<std::uint32_t>& cls) {
  std::vector<std::uint64_t> out(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    out[i] = pair_key(items.target(i), cls[i]);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Plain signature rounds from a partition coarser than the coarsest bisimulation: each round
// splits every block by the sets of item classes of its members, until no block splits.
std::vector<State> exact_rounds(const Items& items, std::vector<State> block, State& blocks) {
  std::vector<std::uint32_t> sig;
  for (;;) {
    const std::vector<std::uint64_t> met = target_classes(items, exact_classes(items, block));
    std::unordered_map<std::vector<std::uint32_t>, State, Ids_hash> ids;
    std::vector<State> next(block.size());
    std::size_t k = 0;
    for (State q = 0; q < block.size(); ++q) {
      sig.assign(1, block[q]);
      for (; k < met.size() && (met[k] >> 32) == q; ++k)
        sig.push_back(static_cast<std::uint32_t>(met[k]));
      next[q] = ids.try_emplace(sig, static_cast<State>(ids.size())).first->second;
    }
    block.swap(next);
    if (ids.size() == blocks) return block;
    blocks = static_cast<State>(ids.size());
  }
}

// Blocks renumbered in the order of their least states.
Bisimulation numbered(const std::vector<State>& block, State blocks) {
  Bisimulation out;
  out.block.assign(block.size(), 0);
  std::vector<State> number(blocks, kNone);
  for (State q = 0; q < block.size(); ++q) {
    State& b = number[block[q]];
    if (b == kNone) b = out.count++;
    out.block[q] = b;
  }
  return out;
}

std::optional<Bisimulation> refine(const Dense_ta& a, std::uint64_t hash_mask, State most) {
  debug_check(a);
  const Items items(a);
  Hashed_partition p = hashed_refinement(items, a.states(), hash_mask, most);
  if (p.over) return std::nullopt;
  if (!p.stable) p.block = exact_rounds(items, std::move(p.block), p.blocks);
  if (p.blocks > most) return std::nullopt;
  return numbered(p.block, p.blocks);
}

} // namespace

Bisimulation backward_bisimulation_masked(const Dense_ta& a, std::uint64_t hash_mask) {
  return *refine(a, hash_mask, kNone);
}

Bisimulation backward_bisimulation(const Dense_ta& a) {
  return *refine(a, ~std::uint64_t{0}, kNone);
}

std::optional<Bisimulation> backward_bisimulation_within(const Dense_ta& a, State most) {
  return refine(a, ~std::uint64_t{0}, most);
}

} // namespace quorlin::zep::dense
