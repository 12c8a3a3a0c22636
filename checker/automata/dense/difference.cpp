// The difference P minus N over track lists, determinising N only on the state sets that P's
// rules ask for, with two-pass pruning of the pairs (P state, set of N states).
#include "checker/automata/dense/difference.hpp"

#include "base/stats.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/tracks.hpp"
#include "checker/automata/dense/trim.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace quorlin::zep::dense {

namespace {

constexpr std::uint32_t kAbsentSet = kNone;  // the "set" of a position where N's tracks are absent
constexpr std::uint32_t kBroken = kNone - 1; // a P rule no well-formed tuple of N's tracks fits

// What N reaches under P's rules: the state set of N (interned), `kAbsentSet` or `kBroken` for a P
// rule over given sets of its children. N's rules are indexed by their symbol on N's tracks and
// their first argument, so a question visits only the rules whose first argument is in the first
// child's set instead of every rule of the symbol. Each question is answered once.
class Subset_questions {
public:
  Subset_questions(const Dense_ta& p, const std::vector<std::uint32_t>& proj, const Dense_ta& n)
      : n_(n) {
    Vec_ids keys;
    absent_key_ = keys.intern(std::vector<std::uint32_t>(n.tracks, 0));
    std::vector<std::pair<std::uint64_t, std::uint32_t>> by_slot;
    by_slot.reserve(n.rule_count());
    for (std::size_t r = 0; r < n.rule_count(); ++r) {
      const std::uint32_t k =
          keys.intern(std::vector<std::uint32_t>(n.sym(r), n.sym(r) + n.tracks));
      key_of_n_rule_.push_back(k);
      by_slot.emplace_back(slot(k, n.arity(r) == 0 ? kNone : n.args_of(r)[0]),
                           static_cast<std::uint32_t>(r));
    }
    std::sort(by_slot.begin(), by_slot.end());
    order_.reserve(by_slot.size());
    for (std::size_t i = 0; i < by_slot.size(); ++i) {
      if (i == 0 || by_slot[i].first != by_slot[i - 1].first)
        slots_.emplace(by_slot[i].first, std::make_pair(static_cast<std::uint32_t>(i),
                                                        static_cast<std::uint32_t>(i)));
      ++slots_[by_slot[i].first].second;
      order_.push_back(by_slot[i].second);
    }
    charge_work(by_slot.size());
    // P's rules: their symbol on N's tracks, kNone when N has no rule of it.
    pkey_.resize(p.rule_count());
    std::vector<std::uint32_t> k(n.tracks);
    for (std::size_t r = 0; r < p.rule_count(); ++r) {
      for (std::size_t i = 0; i < k.size(); ++i)
        k[i] = p.sym(r)[proj[i]];
      pkey_[r] = keys.find(k);
    }
    relevance_of_ = relevance(p, n);
  }

  const std::vector<std::uint32_t>& set(std::uint32_t s) const { return sets_.value(s); }

  // The part of the set s that can matter above P state q: N's states at an argument position
  // where a rule of P takes q (by the rule's symbol on N's tracks and the position), and N's
  // finals where q is final. Answers depend only on these parts, so pairs keep only them.
  std::uint32_t relevant(std::uint32_t s, std::uint32_t q) {
    if (s == kAbsentSet || s == kBroken) return s;
    auto [it, fresh] = projected_.emplace((std::uint64_t(s) << 32) | relevance_of_[q], 0);
    if (!fresh) return it->second;
    const std::vector<std::uint32_t>& keep = relevance_.value(relevance_of_[q]);
    target_.clear();
    for (std::uint32_t x : sets_.value(s))
      if (std::binary_search(keep.begin(), keep.end(), x)) target_.push_back(x);
    charge_work(target_.size() + 1);
    it->second = sets_.intern(target_);
    return it->second;
  }

  std::uint32_t answer(std::size_t r, const std::vector<std::uint32_t>& cs) {
    question_.assign(1, pkey_[r]);
    question_.insert(question_.end(), cs.begin(), cs.end());
    auto it = answered_.find(question_);
    if (it != answered_.end()) return it->second;
    const std::uint32_t s = compute(pkey_[r], cs);
    charge_work(question_.size());
    answered_.emplace(question_, s);
    return s;
  }

private:
  static std::uint64_t slot(std::uint32_t key, std::uint32_t first) {
    return (std::uint64_t(key) << 32) | first;
  }
  bool member(std::uint32_t s, std::uint32_t q) const {
    const auto& v = sets_.value(s);
    return std::binary_search(v.begin(), v.end(), q);
  }
  // Visits N's rules of `key` whose first argument is `first` (kNone: N's constants).
  template <class F>
  void rules_at(std::uint32_t key, std::uint32_t first, const F& each) const {
    auto it = slots_.find(slot(key, first));
    if (it == slots_.end()) return;
    charge_work(it->second.second - it->second.first);
    for (std::uint32_t i = it->second.first; i < it->second.second; ++i)
      each(order_[i]);
  }
  // Per P state, the number of its relevant N states in `relevance_`; P states used alike share
  // one list.
  std::vector<std::uint32_t> relevance(const Dense_ta& p, const Dense_ta& n) {
    Vec_ids positions; // (symbol key, argument position)
    std::vector<std::pair<std::uint32_t, std::uint32_t>> at_kv;
    for (std::size_t r = 0; r < n.rule_count(); ++r)
      for (std::size_t i = 0; i < n.arity(r); ++i)
        at_kv.emplace_back(positions.intern({key_of_n_rule_[r], static_cast<std::uint32_t>(i)}),
                           n.args_of(r)[i]);
    std::sort(at_kv.begin(), at_kv.end());
    at_kv.erase(std::unique(at_kv.begin(), at_kv.end()), at_kv.end());
    const Lists at = Lists::of_edges(positions.size(), at_kv);
    // Each P state's list of positions, kNone standing for "final".
    std::vector<std::vector<std::uint32_t>> uses(p.states);
    for (std::size_t r = 0; r < p.rule_count(); ++r)
      for (std::size_t i = 0; i < p.arity(r); ++i) {
        const std::uint32_t x = positions.find({pkey_[r], static_cast<std::uint32_t>(i)});
        if (x != kNone) uses[p.args_of(r)[i]].push_back(x);
      }
    for (std::uint32_t f : p.finals)
      uses[f].push_back(kNone);
    Vec_ids use_lists;
    std::vector<std::uint32_t> out(p.states), of_list, keep;
    for (std::uint32_t q = 0; q < p.states; ++q) {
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
          keep.insert(keep.end(), n.finals.begin(), n.finals.end());
        else
          keep.insert(keep.end(), at.first(x), at.last(x));
      std::sort(keep.begin(), keep.end());
      keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
      of_list.push_back(relevance_.intern(keep));
      out[q] = of_list.back();
    }
    return out;
  }

  std::uint32_t compute(std::uint32_t key, const std::vector<std::uint32_t>& cs) {
    const bool all_absent =
        std::all_of(cs.begin(), cs.end(), [](std::uint32_t s) { return s == kAbsentSet; });
    if (key == absent_key_) return all_absent ? kAbsentSet : kBroken;
    target_.clear();
    if (key != kNone && all_absent) {
      rules_at(key, kNone, [&](std::uint32_t m) { target_.push_back(n_.targets[m]); });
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
      for (std::uint32_t x : sets_.value(cs[0]))
        rules_at(key, x, [&](std::uint32_t m) {
          if (fits(m)) target_.push_back(n_.targets[m]);
        });
    }
    std::sort(target_.begin(), target_.end());
    target_.erase(std::unique(target_.begin(), target_.end()), target_.end());
    return sets_.intern(target_);
  }

  const Dense_ta& n_;
  std::uint32_t absent_key_ = 0;
  std::vector<std::uint32_t> pkey_; // per P rule
  std::vector<std::uint32_t> key_of_n_rule_;
  Vec_ids relevance_;                                          // sorted lists of N states
  std::vector<std::uint32_t> relevance_of_;                    // per P state
  std::unordered_map<std::uint64_t, std::uint32_t> projected_; // (set, relevance) -> set
  std::unordered_map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> slots_; // in order_
  std::vector<std::uint32_t> order_; // N's rules by (symbol key, first argument)
  Vec_ids sets_;
  std::unordered_map<std::vector<std::uint32_t>, std::uint32_t, dense::Ids_hash> answered_;
  std::vector<std::uint32_t> question_, target_;
};

// Pairs (P state, set) by P state, to find one whose set lies inside a given set: indexed by the
// set's least element, with the empty set and "absent" apart (absent lies only inside absent).
class Subsets_at {
public:
  void insert(std::uint32_t q, std::uint32_t s, std::uint32_t id, const Subset_questions& qs) {
    by_least_[key(q, s, qs)].push_back({s, id});
  }
  // A pair at q whose set lies inside s, or kNone.
  std::uint32_t inside(std::uint32_t q, std::uint32_t s, const Subset_questions& qs) const {
    if (s == kAbsentSet) return look(q, kAbsentSet, s, qs);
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
                     const Subset_questions& qs) const {
    auto it = by_least_.find((std::uint64_t(q) << 32) | least);
    if (it == by_least_.end()) return kNone;
    for (const auto& [t, id] : it->second) {
      if (t == s) return id;
      if (t == kAbsentSet || s == kAbsentSet) continue;
      const auto &a = qs.set(s), &b = qs.set(t);
      charge_work(b.size());
      if (std::includes(a.begin(), a.end(), b.begin(), b.end())) return id;
    }
    return kNone;
  }
  std::unordered_map<std::uint64_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>> by_least_;
};

// The bottom-up pairs (P state, set of N states or absent) from P's rules: every rule fired on
// every choice of entered pairs for its arguments, each choice once (when its newest pair comes
// off the list; pairs are entered in number order). `enter(q, s)` says whether a new pair is
// entered, i.e. its own uses are fired; every fired rule is recorded in `out`, its target a pair
// number whether entered or not. The run ends early once `done()` holds after a rule fired.
struct Subset_run {
  Pair_ids pairs;
  std::vector<char> entered;
  Dense_ta out;
};

template <class Enter, class Done>
Subset_run subset_run(const Dense_ta& p, const Lists& p_by_arg, Subset_questions& qs,
                      std::uint32_t tracks, const Enter& enter, const Done& done) {
  Subset_run run;
  run.out = Dense_ta(p.table, tracks);
  std::vector<std::vector<std::uint32_t>> entered_at(p.states); // pair numbers, ascending
  std::vector<std::uint32_t> child_pairs, child_sets;
  auto fire = [&](std::size_t r) {
    const std::uint32_t s = qs.relevant(qs.answer(r, child_sets), p.targets[r]);
    if (s == kBroken) return;
    auto [id, fresh] = run.pairs.insert(p.targets[r], s);
    if (fresh) {
      run.entered.push_back(enter(p.targets[r], s, id) ? 1 : 0);
      if (run.entered.back()) entered_at[p.targets[r]].push_back(id);
    }
    run.out.add_rule(p.sym(r), child_pairs.data(), child_pairs.size(), id);
  };
  // Every choice of entered pairs for the arguments of rule r whose largest number is k, taken
  // at position `fixed`: numbers below k before it, up to k after it.
  std::vector<std::size_t> pick, limit;
  auto fire_all = [&](std::size_t r, std::size_t fixed, std::uint32_t k) {
    const std::size_t m = p.arity(r);
    const std::uint32_t* as = p.args_of(r);
    pick.assign(m, 0);
    limit.assign(m, 1);
    for (std::size_t i = 0; i < m; ++i) {
      if (i == fixed) continue;
      const auto& ids = entered_at[as[i]];
      limit[i] =
          static_cast<std::size_t>((i < fixed ? std::lower_bound(ids.begin(), ids.end(), k)
                                              : std::upper_bound(ids.begin(), ids.end(), k)) -
                                   ids.begin());
      if (limit[i] == 0) return;
    }
    child_pairs.resize(m);
    child_sets.resize(m);
    while (true) {
      for (std::size_t i = 0; i < m; ++i) {
        child_pairs[i] = i == fixed ? k : entered_at[as[i]][pick[i]];
        child_sets[i] = run.pairs.pair(child_pairs[i]).second;
      }
      fire(r);
      if (done()) return;
      std::size_t i = 0;
      while (i < m && ++pick[i] == limit[i])
        pick[i++] = 0;
      if (i == m) return;
    }
  };
  child_pairs.clear();
  child_sets.clear();
  for (std::size_t r = 0; r < p.rule_count(); ++r)
    if (p.arity(r) == 0) {
      fire(r);
      if (done()) return run;
    }
  for (std::uint32_t k = 0; k < run.pairs.size(); ++k) {
    if (!run.entered[k]) continue;
    const std::uint32_t q = run.pairs.pair(k).first;
    for (const std::uint32_t* r = p_by_arg.first(q); r != p_by_arg.last(q); ++r)
      for (std::size_t i = 0; i < p.arity(*r); ++i)
        if (p.args_of(*r)[i] == q) {
          fire_all(*r, i, k);
          if (done()) return run;
        }
  }
  return run;
}

} // namespace

// Two passes. The first enters a pair only if no entered pair of its P state has a set inside
// its set: the answers are monotone in the child sets and rejection by N is kept by smaller
// sets, so every pair of the whole construction has an entered pair below it, and every
// context that takes a pair to an accepting root takes that pair below it there too. That
// decides emptiness, and marks the entered pairs an accepting root is reached from. The second
// pass enters only pairs above such a marked pair: the others reach no accepting root. When the
// first pass set nothing aside, it is the whole construction and is the result.
namespace {

// The difference; with `only_emptiness`, only whether it is empty is found (written there; the
// automaton returned is then an empty placeholder).
Dense_ta difference_or_emptiness(const Dense_ta& p0, const std::vector<Nat>& tp, const Dense_ta& n0,
                                 const std::vector<Nat>& tn, bool* only_emptiness) {
  debug_check(p0);
  debug_check(n0);
  stats::Scope scope("automata.difference");
  const auto np = static_cast<std::uint32_t>(tp.size());
  if (tn.empty()) {
    Dense_ta out = empty(n0) ? trim(p0) : empty_dense(p0.table, np);
    if (only_emptiness) *only_emptiness = empty(out);
    return out;
  }
  const Dense_ta p = trim(p0), n = trim(n0);
  Subset_questions qs(p, positions_in(tp, tn), n);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> uses;
  for (std::size_t r = 0; r < p.rule_count(); ++r)
    for (std::size_t i = 0; i < p.arity(r); ++i)
      uses.emplace_back(p.args_of(r)[i], static_cast<std::uint32_t>(r));
  std::sort(uses.begin(), uses.end());
  uses.erase(std::unique(uses.begin(), uses.end()), uses.end());
  const Lists p_by_arg = Lists::of_edges(p.states, uses);
  std::vector<char> n_final(n.states, 0), p_final(p.states, 0);
  for (std::uint32_t f : n.finals)
    n_final[f] = 1;
  for (std::uint32_t f : p.finals)
    p_final[f] = 1;
  auto accepting = [&](const Subset_run& run, std::uint32_t id) {
    const auto [q, s] = run.pairs.pair(id);
    if (!run.entered[id] || !p_final[q] || s == kAbsentSet) return false;
    return std::none_of(qs.set(s).begin(), qs.set(s).end(),
                        [&](std::uint32_t x) { return n_final[x] != 0; });
  };
  auto finish = [&](Subset_run& run) {
    run.out.states = static_cast<std::uint32_t>(run.pairs.size());
    for (std::uint32_t id = 0; id < run.pairs.size(); ++id)
      if (accepting(run, id)) run.out.finals.push_back(id);
    Dense_ta result = trim(run.out);
    scope.size(result.states, result.rule_count());
    return result;
  };

  Subsets_at below;
  std::vector<std::uint32_t> cover_of; // per pair set aside: an entered pair below it
  // Every pair set aside has an entered pair below it that accepts whenever it does, so the
  // first accepting pair entered decides emptiness. The sets at final P states keep N's finals
  // (they are relevant there), so a pruned set says whether N accepts as the whole set would.
  bool witness = false;
  Subset_run first = subset_run(
      p, p_by_arg, qs, np,
      [&](std::uint32_t q, std::uint32_t s, std::uint32_t id) {
        const std::uint32_t c = below.inside(q, s, qs);
        cover_of.push_back(c);
        if (c == kNone) below.insert(q, s, id, qs);
        if (c == kNone && only_emptiness && p_final[q] && s != kAbsentSet)
          witness = std::none_of(qs.set(s).begin(), qs.set(s).end(),
                                 [&](std::uint32_t x) { return n_final[x] != 0; });
        return c == kNone;
      },
      [&] { return witness; });
  stats::intermediate("automata.difference.cover", first.pairs.size(), first.out.rule_count());
  if (only_emptiness) {
    *only_emptiness = !witness;
    return empty_dense(p.table, np);
  }
  if (std::all_of(cover_of.begin(), cover_of.end(), [](std::uint32_t c) { return c == kNone; }))
    return finish(first);

  // The entered pairs an accepting root is reached from, over the first pass's rules with their
  // set-aside targets replaced by the pairs below them.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> by_target_kv;
  for (std::size_t r = 0; r < first.out.rule_count(); ++r) {
    const std::uint32_t t = first.out.targets[r];
    by_target_kv.emplace_back(cover_of[t] == kNone ? t : cover_of[t],
                              static_cast<std::uint32_t>(r));
  }
  const Lists by_target = Lists::of_edges(first.pairs.size(), by_target_kv);
  std::vector<char> useful(first.pairs.size(), 0);
  std::vector<std::uint32_t> work;
  for (std::uint32_t id = 0; id < first.pairs.size(); ++id)
    if (accepting(first, id)) {
      useful[id] = 1;
      work.push_back(id);
    }
  if (work.empty()) {
    scope.size(0, 0);
    return empty_dense(p.table, np);
  }
  while (!work.empty()) {
    const std::uint32_t id = work.back();
    work.pop_back();
    for (const std::uint32_t* r = by_target.first(id); r != by_target.last(id); ++r)
      for (std::size_t i = 0; i < first.out.arity(*r); ++i) {
        const std::uint32_t c = first.out.args_of(*r)[i];
        if (!useful[c]) {
          useful[c] = 1;
          work.push_back(c);
        }
      }
  }
  Subsets_at marked;
  std::vector<char> marked_at(p.states, 0);
  for (std::uint32_t id = 0; id < first.pairs.size(); ++id)
    if (useful[id]) {
      const auto [q, s] = first.pairs.pair(id);
      marked.insert(q, s, id, qs);
      marked_at[q] = 1;
    }
  first = Subset_run{};
  Subset_run second = subset_run(
      p, p_by_arg, qs, np,
      [&](std::uint32_t q, std::uint32_t s, std::uint32_t) {
        return marked_at[q] && marked.inside(q, s, qs) != kNone;
      },
      [] { return false; });
  stats::intermediate("automata.difference", second.pairs.size(), second.out.rule_count());
  return finish(second);
}

} // namespace

Dense_ta difference(const Dense_ta& p, const std::vector<Nat>& tp, const Dense_ta& n,
                    const std::vector<Nat>& tn) {
  Dense_ta out = difference_or_emptiness(p, tp, n, tn, nullptr);
  debug_check(out);
  return out;
}

bool difference_empty(const Dense_ta& p, const std::vector<Nat>& tp, const Dense_ta& n,
                      const std::vector<Nat>& tn) {
  bool empty = false;
  difference_or_emptiness(p, tp, n, tn, &empty);
  return empty;
}

} // namespace quorlin::zep::dense
