// Pairs of the subset engine (subset.hpp) by P state, to find one whose set lies inside a given
// set, and the pairs an accepting one is reached from: inside the engine only.
#pragma once

#include "base/work_budget.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/subset.hpp"
#include "checker/automata/dense/subset_questions.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorlin::zep::dense::subset_detail {

// What a search for a pair below gives when it ran out of its allowance: not known.
inline constexpr std::uint32_t kUnknown = kNone - 2;

// Pairs (P state, set) by P state, to find one whose set lies inside a given set: indexed by the
// set's least element, with the empty set and "absent" apart (absent lies only inside absent).
// Sets of one P state can share their least element by the thousand (long epsilon chains), so the
// searches together may spend only an allowance that grows with the rest of the run's work; past
// it a search answers `kUnknown`, and the pair is treated as one with nothing below it (entered),
// which keeps every pass sound: entering more pairs only builds pairs that trimming removes.
class Subsets_at {
public:
  void insert(std::uint32_t q, std::uint32_t s, std::uint32_t id, const Subset_questions& qs) {
    const std::uint64_t k = key(q, s, qs);
    const auto n = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back({s, id, s == kAbsentSet ? 0 : filter(s, qs), kNone});
    if (const std::uint32_t* list = by_least_.find(k)) {
      entries_[tails_[*list]].next = n;
      tails_[*list] = n;
    } else {
      by_least_.insert(k, static_cast<std::uint32_t>(heads_.size()));
      heads_.push_back(n);
      tails_.push_back(n);
    }
  }
  // A pair at q whose set lies inside s, kNone, or kUnknown once `spent` passes `allowed`.
  std::uint32_t inside(std::uint32_t q, std::uint32_t s, const Subset_questions& qs,
                       std::uint64_t allowed) {
    allowed_ = allowed;
    if (s == kAbsentSet) return look(q, kAbsentSet, s, qs);
    filter_ = filter(s, qs);
    std::uint32_t id = look(q, kAbsentSet - 1, s, qs);
    for (std::uint32_t x : qs.set(s))
      if (id == kNone) id = look(q, x, s, qs);
    return id;
  }

private:
  static std::uint64_t key(std::uint32_t q, std::uint32_t s, const Subset_questions& qs) {
    const std::uint32_t least = s == kAbsentSet     ? kAbsentSet
                                : qs.set(s).empty() ? kAbsentSet - 1
                                                    : qs.set(s).front();
    return (std::uint64_t(q) << 32) | least;
  }
  std::uint32_t look(std::uint32_t q, std::uint32_t least, std::uint32_t s,
                     const Subset_questions& qs) {
    const std::uint32_t* list = by_least_.find((std::uint64_t(q) << 32) | least);
    if (!list) return kNone;
    for (std::uint32_t i = heads_[*list]; i != kNone; i = entries_[i].next) {
      const Entry& e = entries_[i];
      if (e.set == s) return e.id;
      if (e.set == kAbsentSet || s == kAbsentSet || (e.filter & ~filter_) != 0) continue;
      if (spent_ > allowed_) return kUnknown;
      const auto &a = qs.set(s), &b = qs.set(e.set);
      charge_work(b.size());
      spent_ += b.size() + 1;
      if (std::includes(a.begin(), a.end(), b.begin(), b.end())) return e.id;
    }
    return kNone;
  }
  // One bit per member, hashed into a word: a set lies inside another only if its bits do.
  std::uint64_t filter(std::uint32_t s, const Subset_questions& qs) {
    if (s >= filters_.size()) filters_.resize(s + 1, kNoFilter);
    if (filters_[s] == kNoFilter) {
      std::uint64_t f = 0;
      for (std::uint32_t x : qs.set(s))
        f |= std::uint64_t{1} << ((x * 0x9E3779B97F4A7C15ULL) >> 58);
      filters_[s] = f & ~kNoFilter;
    }
    return filters_[s];
  }
  struct Entry {
    std::uint32_t set, id;
    std::uint64_t filter;
    std::uint32_t next; // the next entry of the same (state, least member), in insertion order
  };
  static constexpr std::uint64_t kNoFilter = std::uint64_t{1} << 63; // no set's filter has it
  // The entries of each (state, least member) as a list in one flat array: the first pass meets
  // one list per pair it enters, and a vector (and map node) per list cost an allocation each.
  Word_map by_least_; // (state, least member) -> list number
  std::vector<std::uint32_t> heads_, tails_;
  std::vector<Entry> entries_;
  std::vector<std::uint64_t> filters_; // per set
  std::uint64_t filter_ = 0;           // of the set searched for
  std::uint64_t spent_ = 0, allowed_ = 0;
};

// The entered pairs of the first pass that an accepting pair is reached from, over its rules and
// epsilon pairs with their set-aside targets replaced by the pairs below them.
inline std::vector<char> marked(const Subset_product& first,
                                const std::vector<std::uint32_t>& cover) {
  auto entered_below = [&](std::uint32_t t) { return cover[t] == kNone ? t : cover[t]; };
  const Lists down = Lists::build(first.pairs.size(), [&](const auto& add) {
    for (std::size_t r = 0; r < first.out.rule_count(); ++r)
      for (std::size_t i = 0; i < first.out.arity(r); ++i)
        add(entered_below(first.out.targets()[r]), first.out.args_of(r)[i]);
    for (const auto& [from, to] : first.out.eps())
      add(entered_below(to), from);
  });
  std::vector<char> useful(first.pairs.size(), 0);
  std::vector<std::uint32_t> work;
  auto visit = [&](std::uint32_t id) {
    if (!useful[id]) {
      useful[id] = 1;
      work.push_back(id);
    }
  };
  for (std::uint32_t f : first.out.finals())
    visit(f);
  while (!work.empty()) {
    const std::uint32_t id = work.back();
    work.pop_back();
    for (const std::uint32_t* c = down.first(id); c != down.last(id); ++c)
      visit(*c);
  }
  return useful;
}

} // namespace quorlin::zep::dense::subset_detail
