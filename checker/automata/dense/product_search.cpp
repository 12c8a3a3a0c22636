/*
 * Lays out recorded candidates as an automaton's rule arrays, and groups keyed rules by target for
 * the merge in `matching_rules`.
 */
#include "checker/automata/dense/product_search.hpp"

#include <utility>

namespace quorlin::zep::dense {

Dense_ta candidate_shape(Product_candidates& found) {
  std::vector<std::uint32_t> starts;
  std::vector<State> targets;
  starts.reserve(found.cands.size() + 1);
  targets.reserve(found.cands.size());
  starts.push_back(0);
  for (std::size_t c = 0; c < found.cands.size(); ++c) {
    // Candidates starting at 0, 2 and 3 in 5 arguments give starts 0, 2, 3, 5; the last end is the
    // size of `args`, so this must run before the move below.
    starts.push_back(found.args_end(c));
    targets.push_back(found.cands[c].target);
  }
  return Dense_ta::adopt_rules(static_cast<State>(found.pairs.size()), std::move(starts),
                               std::move(found.args), std::move(targets));
}

Keyed_rules::Keyed_rules(std::size_t states, const std::vector<std::uint32_t>& targets,
                         std::vector<std::uint32_t> keys, std::size_t key_count)
    : key(std::move(keys)) {
  // Two stable bucket passes, by key and then by target, leave every target's rules sorted by
  // key.
  const Lists by_key = Lists::build(key_count, [this](const auto& add) {
    for (std::size_t r = 0; r < key.size(); ++r)
      if (key[r] != kNone) add(key[r], static_cast<std::uint32_t>(r));
  });
  by_target = Lists::build(states, [&](const auto& add) {
    // `Lists::build` keeps call order within a node, so key order survives; rules keyed kNone are
    // already gone.
    for (std::uint32_t r : by_key.items)
      add(targets[r], r);
  });
}

} // namespace quorlin::zep::dense
