// The questions of the subset engine (subset.hpp): what N reaches under a rule of P over given
// sets of its children. Inside the engine only.
#pragma once

#include "base/work_budget.hpp"
#include "checker/automata/dense/dense_ta.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/subset.hpp"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlin::zep::dense::subset_detail {

// A rule of P that no well-formed tuple of N's tracks fits: it gives no pair.
inline constexpr std::uint32_t kBroken = kNone - 1;

// The state set of N (interned), `kAbsentSet` or `kBroken` for a rule of P over given sets of
// its children. N's rules are indexed by key and first argument, so a question visits only the
// rules whose first argument lies in the first child's set. Each question is answered once per
// key of P's rules.
class Subset_questions {
public:
  Subset_questions(const Dense_ta& p, std::vector<std::uint32_t> p_keys, const Dense_ta& n,
                   std::vector<std::uint32_t> n_keys, const Subset_options& options);

  const std::vector<std::uint32_t>& set(std::uint32_t s) const { return sets_.value(s); }
  std::uint32_t empty_set() const noexcept { return empty_set_; }
  // The states gathered into targets so far: with the tuples and pairs, the engine's work.
  std::uint64_t work() const noexcept { return work_; }

  // The part of the set s that can matter above P state q (see `relevant_only`).
  std::uint32_t relevant(std::uint32_t s, std::uint32_t q);
  // The answer for P's rule r over the child sets cs.
  std::uint32_t answer(std::size_t r, const std::vector<std::uint32_t>& cs);

private:
  static std::uint64_t slot(std::uint32_t key, std::uint32_t first) {
    return (std::uint64_t(key) << 32) | first;
  }
  bool member(std::uint32_t s, std::uint32_t q) const;
  // Visits N's rules of `key` whose first argument is `first` (kNone: N's constants).
  template <class Each>
  void rules_at(std::uint32_t key, std::uint32_t first, const Each& each) const {
    auto it = slots_.find(slot(key, first));
    if (it == slots_.end()) return;
    charge_work(it->second.second - it->second.first);
    for (std::uint32_t i = it->second.first; i < it->second.second; ++i)
      each(order_[i]);
  }
  std::vector<std::uint32_t> relevance(const Dense_ta& p);
  std::uint32_t compute(std::uint32_t key, const std::vector<std::uint32_t>& cs);
  void close_under_epsilons();

  const Dense_ta& n_;
  std::uint32_t absent_key_;
  std::vector<std::uint32_t> p_keys_, n_keys_;
  Lists n_eps_;                                                // N's epsilon successors
  Vec_ids relevance_;                                          // sorted lists of N states
  std::vector<std::uint32_t> relevance_of_;                    // per P state; empty: keep all
  std::unordered_map<std::uint64_t, std::uint32_t> projected_; // (set, relevance) -> set
  std::unordered_map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> slots_; // in order_
  std::vector<std::uint32_t> order_; // N's rules by (key, first argument)
  Vec_ids sets_;
  std::uint32_t empty_set_ = 0;
  // Answers by (key, child sets): one word when that fits, a vector otherwise.
  std::unordered_map<std::uint64_t, std::uint32_t> answered_short_;
  std::unordered_map<std::vector<std::uint32_t>, std::uint32_t, Ids_hash> answered_;
  std::vector<std::uint32_t> question_, target_;
  std::vector<std::uint32_t> stamp_; // per N state: the question that last gathered it
  std::uint32_t clock_ = 0;
  std::uint64_t work_ = 0;
};

} // namespace quorlin::zep::dense::subset_detail
