#include "checker/automata/dense/subset_questions.hpp"

#include <algorithm>

namespace quorlin::zep::dense::subset_detail {

Subset_questions::Subset_questions(const Dense_ta& p, std::vector<std::uint32_t> p_keys,
                                   const Dense_ta& n, std::vector<std::uint32_t> n_keys,
                                   const Subset_options& options)
    : n_(n), absent_key_(options.absent_key), p_keys_(std::move(p_keys)),
      n_keys_(std::move(n_keys)) {
  empty_set_ = sets_.intern({});
  std::vector<std::pair<std::uint64_t, std::uint32_t>> by_slot;
  by_slot.reserve(n.rule_count());
  std::uint32_t keys = 0;
  for (std::size_t r = 0; r < n.rule_count(); ++r)
    if (n_keys_[r] != kNone) {
      const std::uint32_t first = n.arity(r) == 0 ? kNone : n.args_of(r)[0];
      by_slot.emplace_back((std::uint64_t(n_keys_[r]) << 32) | first,
                           static_cast<std::uint32_t>(r));
      keys = std::max(keys, n_keys_[r] + 1);
    }
  std::sort(by_slot.begin(), by_slot.end());
  key_begin_.assign(keys + 1, 0);
  order_.reserve(by_slot.size());
  first_.reserve(by_slot.size());
  for (const auto& [slot, r] : by_slot) {
    ++key_begin_[(slot >> 32) + 1];
    order_.push_back(r);
    first_.push_back(static_cast<std::uint32_t>(slot));
  }
  for (std::uint32_t k = 0; k < keys; ++k)
    key_begin_[k + 1] += key_begin_[k];
  charge_work(by_slot.size());
  std::vector<char> seen; // per key: met on a rule of P
  for (std::uint32_t k : p_keys_)
    if (k != kNone) {
      if (k >= seen.size()) {
        seen.resize(k + 1, 0);
        shared_.resize(k + 1, 0);
      }
      shared_[k] = seen[k];
      seen[k] = 1;
    }
  stamp_.assign(n.states(), 0);
  if (!n.eps().empty()) n_eps_ = Lists::of_edges(n.states(), n.eps());
  if (options.relevant_only && p.eps().empty()) relevance_of_ = relevance(p);
}

bool Subset_questions::member(std::uint32_t s, std::uint32_t q) const {
  const auto& v = sets_.value(s);
  return std::binary_search(v.begin(), v.end(), q);
}

std::uint32_t Subset_questions::relevant(std::uint32_t s, std::uint32_t q) {
  if (relevance_of_.empty() || s == kAbsentSet || s == kBroken) return s;
  auto [it, fresh] = projected_.emplace((std::uint64_t(s) << 32) | relevance_of_[q], 0);
  if (!fresh) return it->second;
  const std::vector<std::uint32_t>& keep = relevance_.value(relevance_of_[q]);
  target_.clear();
  for (std::uint32_t x : sets_.value(s))
    if (std::binary_search(keep.begin(), keep.end(), x)) target_.push_back(x);
  charge_work(target_.size() + 1);
  work_ += target_.size() + 1;
  it->second = sets_.intern(target_);
  return it->second;
}

std::uint32_t Subset_questions::answer(std::size_t r, const std::vector<std::uint32_t>& cs) {
  const std::uint32_t key = p_keys_[r];
  if (!remember_all_ && (key >= shared_.size() || !shared_[key])) return compute(key, cs);
  // Most questions are about one or two children: their key fits one word.
  std::uint64_t word = 0;
  bool short_key = true;
  if (cs.size() <= 1) {
    word = (std::uint64_t(key) << 32) | (cs.empty() ? kBroken : cs[0]);
  } else if (cs.size() == 2 && key < (1u << 15) && cs[0] < (1u << 24) && cs[1] < (1u << 24)) {
    word = (std::uint64_t{1} << 63) | (std::uint64_t(key) << 48) | (std::uint64_t(cs[0]) << 24) |
           cs[1];
  } else {
    short_key = false;
  }
  if (short_key) {
    if (const std::uint32_t* known = answered_short_.find(word)) return *known;
    const std::uint32_t s = compute(key, cs);
    answered_short_.insert(word, s);
    return s;
  }
  question_.assign(1, key);
  question_.insert(question_.end(), cs.begin(), cs.end());
  if (auto it = answered_.find(question_); it != answered_.end()) return it->second;
  const std::uint32_t s = compute(key, cs);
  charge_work(question_.size());
  answered_.emplace(question_, s);
  return s;
}

namespace {
// How the children of a partial answer were: all absent so far, all present, present then
// absent.
enum : std::uint32_t { kAllAbsent, kPresent, kThenAbsent };
} // namespace

std::uint32_t Subset_questions::walk_start(std::size_t r) {
  if (after_first_.empty() && n_.rule_count() > 0) {
    // Each rule's suffixes as shared nodes, built from its end: a leaf (0, target), and (argument
    // + 1, the rest). A partial answer keeps the rules' rests, so rules that differ only in the
    // positions taken merge: what remains to be asked is the same.
    after_first_.assign(n_.rule_count(), kNone);
    for (std::size_t m = 0; m < n_.rule_count(); ++m) {
      if (n_keys_[m] == kNone || n_.arity(m) == 0) continue;
      std::uint32_t node = suffixes_.insert(0, n_.targets()[m]).first;
      for (std::size_t d = n_.arity(m); d-- > 1;)
        node = suffixes_.insert(n_.args_of(m)[d] + 1, node).first;
      after_first_[m] = node;
    }
  }
  return partials_.intern({p_keys_[r], kAllAbsent});
}

std::uint32_t Subset_questions::walk_step(std::uint32_t partial, std::uint32_t position,
                                          std::uint32_t set) {
  const auto [it, fresh] = steps_.try_emplace(Step{partial, position, set}, kBroken);
  if (!fresh) return it->second;
  const std::vector<std::uint32_t>& from = partials_.value(partial);
  const std::uint32_t key = from[0], status = from[1];
  const bool absent = set == kAbsentSet;
  std::vector<std::uint32_t>& to = walk_to_;
  to.assign({key, status});
  bool broken = false;
  if (status == kAllAbsent) {
    if (!absent) {
      if (position > 0 || (absent_key_ != kNone && key == absent_key_)) {
        broken = true;
      } else {
        to[1] = kPresent;
        if (key != kNone)
          rules_at(key, set, [&](std::uint32_t m) { to.push_back(after_first_[m]); });
      }
    }
  } else if (status == kPresent) {
    charge_work(from.size());
    if (absent) to[1] = kThenAbsent;
    for (std::size_t i = 2; i < from.size(); ++i) {
      const auto [arg, rest] = suffixes_.pair(from[i]);
      if (absent ? arg == 0 : arg != 0 && member(set, arg - 1))
        to.push_back(absent ? from[i] : rest);
    }
  } else {
    broken = !absent;
    to = from;
  }
  if (!broken && to.size() > 3) {
    std::sort(to.begin() + 2, to.end());
    to.erase(std::unique(to.begin() + 2, to.end()), to.end());
  }
  if (!broken) it->second = partials_.intern(to);
  return it->second;
}

std::uint32_t Subset_questions::walk_end(std::uint32_t partial, std::size_t arity) {
  const std::uint64_t word = (std::uint64_t(partial) << 32) | arity;
  if (const std::uint32_t* known = ends_.find(word)) return *known;
  const std::vector<std::uint32_t>& at = partials_.value(partial);
  const std::uint32_t key = at[0];
  std::uint32_t out;
  if (at[1] == kAllAbsent && absent_key_ != kNone && key == absent_key_) {
    out = kAbsentSet;
  } else {
    target_.clear();
    if (at[1] == kAllAbsent) {
      if (key != kNone)
        rules_at(key, kNone, [&](std::uint32_t m) { target_.push_back(n_.targets()[m]); });
    } else {
      // The rules that end here are leaves; the others have arguments left over.
      for (std::size_t i = 2; i < at.size(); ++i)
        if (suffixes_.pair(at[i]).first == 0) target_.push_back(suffixes_.pair(at[i]).second);
    }
    out = gathered();
  }
  ends_.insert(word, out);
  return out;
}

// Per P state, the number of its relevant N states in `relevance_`; P states used alike share
// one list.
std::vector<std::uint32_t> Subset_questions::relevance(const Dense_ta& p) {
  Vec_ids positions; // (key, argument position)
  std::vector<std::pair<std::uint32_t, std::uint32_t>> at_kv;
  for (std::size_t r = 0; r < n_.rule_count(); ++r)
    if (n_keys_[r] != kNone)
      for (std::size_t i = 0; i < n_.arity(r); ++i)
        at_kv.emplace_back(positions.intern({n_keys_[r], static_cast<std::uint32_t>(i)}),
                           n_.args_of(r)[i]);
  std::sort(at_kv.begin(), at_kv.end());
  at_kv.erase(std::unique(at_kv.begin(), at_kv.end()), at_kv.end());
  const Lists at = Lists::of_edges(positions.size(), at_kv);
  // Each P state's list of positions, kNone standing for "final". Rules of one key are read a
  // position at a time, so each position is looked up once and a state listed once per
  // position however many rules share it (a few thousand rules of a wide symbol that differ
  // in one argument each).
  std::vector<std::vector<std::uint32_t>> uses(p.states());
  {
    // Rules by key, the longest first, so each position's rules are a prefix of the list.
    std::vector<std::uint32_t> rules;
    for (std::size_t r = 0; r < p.rule_count(); ++r)
      if (p_keys_[r] != kNone && p.arity(r) > 0) rules.push_back(static_cast<std::uint32_t>(r));
    std::sort(rules.begin(), rules.end(), [&](std::uint32_t x, std::uint32_t y) {
      if (p_keys_[x] != p_keys_[y]) return p_keys_[x] < p_keys_[y];
      return p.arity(x) > p.arity(y);
    });
    std::vector<std::uint32_t> listed(p.states(), kNone); // the last position listed per state
    for (std::size_t b = 0, e = 0; b < rules.size(); b = e) {
      const std::uint32_t key = p_keys_[rules[b]];
      e = b;
      while (e < rules.size() && p_keys_[rules[e]] == key)
        ++e;
      for (std::size_t i = 0; i < p.arity(rules[b]); ++i) {
        const std::uint32_t x = positions.find({key, static_cast<std::uint32_t>(i)});
        if (x == kNone) continue;
        for (std::size_t k = b; k < e && p.arity(rules[k]) > i; ++k) {
          const std::uint32_t q = p.args_of(rules[k])[i];
          if (listed[q] == x) continue;
          listed[q] = x;
          uses[q].push_back(x);
        }
      }
    }
  }
  for (std::uint32_t f : p.finals())
    uses[f].push_back(kNone);
  Vec_ids use_lists;
  std::vector<std::uint32_t> out(p.states()), of_list, keep;
  for (std::uint32_t q = 0; q < p.states(); ++q) {
    std::sort(uses[q].begin(), uses[q].end());
    uses[q].erase(std::unique(uses[q].begin(), uses[q].end()), uses[q].end());
    const std::uint32_t id = use_lists.intern(uses[q]);
    if (id < of_list.size()) {
      out[q] = of_list[id];
      continue;
    }
    keep.clear();
    for (std::uint32_t x : uses[q])
      if (x == kNone)
        keep.insert(keep.end(), n_.finals().begin(), n_.finals().end());
      else
        keep.insert(keep.end(), at.first(x), at.last(x));
    std::sort(keep.begin(), keep.end());
    keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
    of_list.push_back(relevance_.intern(keep));
    out[q] = of_list.back();
  }
  return out;
}

std::uint32_t Subset_questions::compute(std::uint32_t key, const std::vector<std::uint32_t>& cs) {
  const bool all_absent =
      std::all_of(cs.begin(), cs.end(), [](std::uint32_t s) { return s == kAbsentSet; });
  if (absent_key_ != kNone && key == absent_key_) return all_absent ? kAbsentSet : kBroken;
  // N's tracks present below a child where they are all absent: no encoding has such a node.
  for (std::size_t i = 1; i < cs.size(); ++i)
    if (cs[i - 1] == kAbsentSet && cs[i] != kAbsentSet) return kBroken;
  target_.clear();
  if (key != kNone && all_absent) {
    rules_at(key, kNone, [&](std::uint32_t m) { target_.push_back(n_.targets()[m]); });
  } else if (key != kNone && cs[0] != kAbsentSet) {
    // A rule of arity k fits when its arguments lie in the first k sets and the rest are absent.
    auto fits = [&](std::uint32_t m) {
      const std::size_t k = n_.arity(m);
      if (k > cs.size()) return false;
      for (std::size_t i = 1; i < cs.size(); ++i)
        if (i < k ? cs[i] == kAbsentSet || !member(cs[i], n_.args_of(m)[i]) : cs[i] != kAbsentSet)
          return false;
      return true;
    };
    rules_at(key, cs[0], [&](std::uint32_t m) {
      if (fits(m)) target_.push_back(n_.targets()[m]);
    });
  }
  return gathered();
}

std::uint32_t Subset_questions::gathered() {
  close_under_epsilons();
  work_ += target_.size() + 1;
  if (target_.empty()) return empty_set_; // most tuples of a subset construction
  std::sort(target_.begin(), target_.end());
  return sets_.intern(target_);
}

// Drops repeated states from the target, then adds every state its states reach through N's
// epsilon pairs, each once. Many rules may share a target: the sort after it then sees each state
// once.
void Subset_questions::close_under_epsilons() {
  if (++clock_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    clock_ = 1;
  }
  std::size_t kept = 0;
  for (std::uint32_t x : target_)
    if (stamp_[x] != clock_) {
      stamp_[x] = clock_;
      target_[kept++] = x;
    }
  target_.resize(kept);
  if (n_eps_.items.empty()) return;
  for (std::size_t i = 0; i < target_.size(); ++i)
    for (const std::uint32_t* e = n_eps_.first(target_[i]); e != n_eps_.last(target_[i]); ++e)
      if (stamp_[*e] != clock_) {
        stamp_[*e] = clock_;
        target_.push_back(*e);
      }
}

} // namespace quorlin::zep::dense::subset_detail
