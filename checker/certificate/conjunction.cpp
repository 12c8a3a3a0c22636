// Conjunctions planned as a whole: the order of joins and differences that keeps the
// intermediate automata small.
#include "checker/certificate/conjunction.hpp"

#include "base/fatal.hpp"
#include "base/stats.hpp"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>

namespace quorlin::zep {

bool covers(const std::vector<Nat>& tracks, const std::vector<Nat>& sub) {
  return std::includes(tracks.begin(), tracks.end(), sub.begin(), sub.end(), LessBy<Nat>{});
}

namespace {

std::size_t shared_count(const std::vector<Nat>& a, const std::vector<Nat>& b) {
  std::size_t n = 0;
  for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end();)
    if (*i < *j) {
      ++i;
    } else if (*j < *i) {
      ++j;
    } else {
      ++n;
      ++i;
      ++j;
    }
  return n;
}

// The conjunction; with `only_emptiness`, only whether it is empty is found (written there), and
// the last operation, when it is a difference, stops at its emptiness. With `witness` as well,
// a tuple of a nonempty conjunction built in full is written there.
Dense_ta conjunction(const std::vector<Conjunct>& pos, const std::vector<Conjunct>& neg,
                     bool* only_emptiness, std::optional<dense::Witness_tuple>* witness) {
  stats::Scope scope(only_emptiness ? "replay.conjunction.plan.emptiness"
                                    : "replay.conjunction.plan");
  std::vector<Nat> all;
  for (const Conjunct& o : pos)
    all.insert(all.end(), o.tracks->begin(), o.tracks->end());
  std::sort(all.begin(), all.end(), LessBy<Nat>{});
  all.erase(std::unique(all.begin(), all.end()), all.end());
  const std::shared_ptr<Symbol_table> table = pos.front().ta->table();

  // Start from the smallest positive operand.
  std::size_t first = 0;
  for (std::size_t i = 1; i < pos.size(); ++i)
    if (pos[i].ta->rule_count() < pos[first].ta->rule_count()) first = i;
  std::vector<char> joined(pos.size(), 0), subtracted(neg.size(), 0);
  joined[first] = 1;
  std::size_t left = pos.size() - 1;
  const Dense_ta* cur = pos[first].ta;
  std::vector<Nat> tracks = *pos[first].tracks;
  Dense_ta owned;
  auto take = [&](Dense_ta next) {
    owned = std::move(next);
    cur = &owned;
  };
  bool empty = dense::empty(*cur);
  while (!empty) {
    // Every negative operand the tracks joined so far cover, smallest first: the joins after it
    // then run on what is left.
    while (!empty) {
      std::size_t best = neg.size();
      for (std::size_t j = 0; j < neg.size(); ++j)
        if (!subtracted[j] && covers(tracks, *neg[j].tracks) &&
            (best == neg.size() || neg[j].ta->rule_count() < neg[best].ta->rule_count()))
          best = j;
      if (best == neg.size()) break;
      subtracted[best] = 1;
      const bool last = left == 0 && std::count(subtracted.begin(), subtracted.end(), 0) == 0;
      if (last && only_emptiness) {
        *only_emptiness = dense::difference_empty(*cur, tracks, *neg[best].ta, *neg[best].tracks);
        return dense::empty_dense(table, static_cast<std::uint32_t>(all.size()));
      }
      take(dense::difference(*cur, tracks, *neg[best].ta, *neg[best].tracks));
      empty = dense::empty(*cur);
    }
    if (empty || left == 0) break;
    // The next positive operand: one whose tracks are all joined already (it only filters),
    // else the one sharing the most tracks (a join without shared tracks is a full product),
    // the smallest among equals.
    std::size_t best = pos.size();
    std::tuple<int, std::size_t, std::size_t> best_key{};
    for (std::size_t i = 0; i < pos.size(); ++i) {
      if (joined[i]) continue;
      const std::size_t shared = shared_count(tracks, *pos[i].tracks);
      const int rank = shared == pos[i].tracks->size() ? 0 : shared > 0 ? 1 : 2;
      const std::tuple<int, std::size_t, std::size_t> key{rank, tracks.size() - shared,
                                                          pos[i].ta->rule_count()};
      if (best == pos.size() || key < best_key) {
        best = i;
        best_key = key;
      }
    }
    joined[best] = 1;
    --left;
    take(dense::join(*cur, tracks, *pos[best].ta, *pos[best].tracks));
    std::vector<Nat> merged;
    std::set_union(tracks.begin(), tracks.end(), pos[best].tracks->begin(), pos[best].tracks->end(),
                   std::back_inserter(merged), LessBy<Nat>{});
    tracks = std::move(merged);
    empty = dense::empty(*cur);
  }
  // A negative operand outside the joined tracks was never subtracted: the answer would be that
  // of a larger conjunction. Plans never make one; a cheap guard keeps a future one from turning
  // into a wrong verdict.
  if (!empty && std::count(subtracted.begin(), subtracted.end(), 0) != 0)
    fatal("internal error: a conjunction left a negated operand out");
  if (only_emptiness) *only_emptiness = empty;
  if (!empty && witness) *witness = dense::accepted_tuple(*cur);
  if (empty) return dense::empty_dense(table, static_cast<std::uint32_t>(all.size()));
  if (cur == &owned) return owned;
  return *cur;
}

} // namespace

Dense_ta conjunction_of(const std::vector<Conjunct>& pos, const std::vector<Conjunct>& neg) {
  return conjunction(pos, neg, nullptr, nullptr);
}

bool conjunction_empty(const std::vector<Conjunct>& pos, const std::vector<Conjunct>& neg,
                       std::optional<dense::Witness_tuple>* witness) {
  bool empty = false;
  if (witness) witness->reset();
  conjunction(pos, neg, &empty, witness);
  return empty;
}

} // namespace quorlin::zep
