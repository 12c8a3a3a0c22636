// The emptiness of a conjunction with one subtracted operand, searched for a tuple without building
// its last join or its difference.
#include "checker/certificate/conjunction_search.hpp"

#include "base/stats.hpp"

#include "checker/automata/dense/join_difference.hpp"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace quorlin::zep {

namespace {

// How many times all the operands' rules the smaller operands' join may hold (see below).
constexpr std::size_t kRestFactor = 16;

} // namespace

std::optional<bool> conjunction_minus_one_empty_within(const std::vector<Conjunct>& pos,
                                                       const Conjunct& neg, std::uint64_t work,
                                                       dense::Witness_tuple* witness) {
  if (pos.size() < 2 || neg.tracks->empty()) return std::nullopt;
  std::vector<Nat> all;
  for (const Conjunct& o : pos) {
    if (o.tracks->empty()) return std::nullopt;
    all.insert(all.end(), o.tracks->begin(), o.tracks->end());
  }
  // The search subtracts N from tuples over the positive operands' tracks only.
  std::sort(all.begin(), all.end(), LessBy<Nat>{});
  if (!covers(all, *neg.tracks)) return std::nullopt;
  // The largest operand is searched as it is; the others, smaller, are joined first, smallest
  // first, as long as what they make stays below `kRestFactor` times all the operands together
  // (sets over single tracks, say). Not below the largest alone: once closures are reduced, a
  // relation such as x <->* y can be a handful of states while the sets beside it are not. Not
  // below the operands alone either: normal forms on x and on y make a product of their rules,
  // a few times the operands, where the planned joins instead join each set with the relation
  // and form every combination of their rules of a wide symbol.
  std::vector<std::size_t> order(pos.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&pos](std::size_t i, std::size_t j) {
    return pos[i].ta->rule_count() < pos[j].ta->rule_count();
  });
  const Conjunct& largest = pos[order.back()];
  std::size_t total = neg.ta->rule_count();
  for (const Conjunct& o : pos)
    total += o.ta->rule_count();
  Dense_ta joined;
  const Dense_ta* rest = pos[order.front()].ta;
  std::vector<Nat> tracks = *pos[order.front()].tracks;
  for (std::size_t k = 1; k + 1 < order.size(); ++k) {
    const Conjunct& o = pos[order[k]];
    joined = dense::join(*rest, tracks, *o.ta, *o.tracks);
    rest = &joined;
    std::vector<Nat> merged;
    std::set_union(tracks.begin(), tracks.end(), o.tracks->begin(), o.tracks->end(),
                   std::back_inserter(merged), LessBy<Nat>{});
    tracks = std::move(merged);
    if (joined.rule_count() > kRestFactor * total) return std::nullopt;
  }
  // The smaller operands minus N, when they cover N's tracks, hold the whole conjunction's
  // restrictions to their tracks: often empty already (normal forms that every term reaches),
  // and cheap to ask, where the search indexes the largest operand whole.
  if (covers(tracks, *neg.tracks) && dense::difference_empty(*rest, tracks, *neg.ta, *neg.tracks)) {
    stats::Scope("replay.iand.minus_one.smaller_empty"); // counted in statistics builds
    return true;
  }
  return dense::join_difference_empty_within(*rest, tracks, *largest.ta, *largest.tracks, *neg.ta,
                                             *neg.tracks, work, witness);
}

} // namespace quorlin::zep
