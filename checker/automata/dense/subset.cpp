#include "checker/automata/dense/subset.hpp"

#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/subset_questions.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace quorlin::zep::dense {

using subset_detail::kBroken;
using subset_detail::Subset_questions;

namespace {

// What a search for a pair below gives when it ran out of its allowance: not known.
constexpr std::uint32_t kUnknown = kNone - 2;

// Pairs (P state, set) by P state, to find one whose set lies inside a given set: indexed by the
// set's least element, with the empty set and "absent" apart (absent lies only inside absent).
// Sets of one P state can share their least element by the thousand (long epsilon chains), so the
// searches together may spend only an allowance that grows with the rest of the run's work; past
// it a search answers `kUnknown`, and the pair is treated as one with nothing below it (entered),
// which keeps every pass sound: entering more pairs only builds pairs that trimming removes.
class Subsets_at {
public:
  void insert(std::uint32_t q, std::uint32_t s, std::uint32_t id, const Subset_questions& qs) {
    by_least_[key(q, s, qs)].push_back({s, id, s == kAbsentSet ? 0 : filter(s, qs)});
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
    auto it = by_least_.find((std::uint64_t(q) << 32) | least);
    if (it == by_least_.end()) return kNone;
    for (const Entry& e : it->second) {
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
  };
  static constexpr std::uint64_t kNoFilter = std::uint64_t{1} << 63; // no set's filter has it
  std::unordered_map<std::uint64_t, std::vector<Entry>> by_least_;
  std::vector<std::uint64_t> filters_; // per set
  std::uint64_t filter_ = 0;           // of the set searched for
  std::uint64_t spent_ = 0, allowed_ = 0;
};

} // namespace

struct Subset_engine::Impl {
  const Dense_ta& p;
  Subset_options options;
  Subset_questions qs;
  Lists p_by_arg, p_eps;
  std::vector<char> p_final, n_final;
  std::vector<std::uint8_t> rejecting; // per set: 0 unknown, 1 holds a final of N, 2 not
  std::uint64_t tuples = 0;

  Impl(const Dense_ta& p0, std::vector<std::uint32_t> p_keys, const Dense_ta& n,
       std::vector<std::uint32_t> n_keys, const Subset_options& o)
      : p(p0), options(o), qs(p0, std::move(p_keys), n, std::move(n_keys), o),
        p_final(p0.states, 0), n_final(n.states, 0) {
    // Each rule once per distinct argument state, in rule order: a counting pass, with a stamp
    // per state for the rule that listed it last (a wide rule repeats one state thousands of
    // times).
    std::vector<std::uint32_t> listed_by(p.states, kNone);
    p_by_arg = Lists::build(p.states, [&](const auto& add) {
      std::fill(listed_by.begin(), listed_by.end(), kNone);
      for (std::uint32_t r = 0; r < p.rule_count(); ++r)
        for (std::size_t i = 0; i < p.arity(r); ++i) {
          const std::uint32_t q = p.args_of(r)[i];
          if (listed_by[q] == r) continue;
          listed_by[q] = r;
          add(q, r);
        }
    });
    p_eps = Lists::of_edges(p.states, p.eps);
    for (std::uint32_t f : p.finals)
      p_final[f] = 1;
    for (std::uint32_t f : n.finals)
      n_final[f] = 1;
  }

  std::uint64_t work() const { return tuples + qs.work(); }
  // What the searches for pairs below may have spent so far.
  std::uint64_t cover_allowance() const { return 4 * work() + (std::uint64_t{1} << 16); }

  // Whether the set holds no final state of N.
  bool rejected(std::uint32_t s) {
    if (s == kAbsentSet) return false;
    if (rejecting.size() <= s) rejecting.resize(s + 1, 0);
    if (rejecting[s] == 0) {
      const auto& v = qs.set(s);
      rejecting[s] =
          std::any_of(v.begin(), v.end(), [&](std::uint32_t x) { return n_final[x]; }) ? 1 : 2;
    }
    return rejecting[s] == 2;
  }
  bool accepting(std::uint32_t q, std::uint32_t s) { return p_final[q] && rejected(s); }

  template <class Enter, class Done>
  Subset_product run(bool record, const Enter& enter, const Done& done);
  Subset_product finish(Subset_product run);
  std::vector<char> marked(const Subset_product& first, const std::vector<std::uint32_t>& cover);
};

// The bottom-up pairs from P's rules: every rule fired on every choice of entered pairs for its
// arguments, each choice once (when its newest pair comes off the list; pairs are entered in
// number order). `enter(q, s, id)` says whether a new pair is entered, i.e. its own uses are
// fired; with `record`, every fired rule and epsilon pair is recorded, its target a pair number
// whether entered or not. The run ends early once `done()` holds after a rule fired.
template <class Enter, class Done>
Subset_product Subset_engine::Impl::run(bool record, const Enter& enter, const Done& done) {
  Subset_product run;
  run.out = Dense_ta(p.table, p.tracks);
  std::vector<std::vector<std::uint32_t>> entered_at(p.states); // pair numbers, ascending
  std::vector<std::uint32_t> child_pairs, child_sets;
  auto reach = [&](std::uint32_t q, std::uint32_t s) {
    auto [id, fresh] = run.pairs.insert(q, s);
    if (fresh) {
      ++tuples;
      run.entered.push_back(enter(q, s, id) ? 1 : 0);
      if (run.entered.back()) entered_at[q].push_back(id);
    }
    return id;
  };
  auto fire = [&](std::size_t r) {
    ++tuples;
    const std::uint32_t s = qs.relevant(qs.answer(r, child_sets), p.targets[r]);
    if (s == kBroken || (s == qs.empty_set() && !options.empty_sets)) return;
    const std::uint32_t id = reach(p.targets[r], s);
    if (!record) return;
    run.out.add_rule(p.sym(r), child_pairs.data(), child_pairs.size(), id);
    run.p_rule.push_back(static_cast<std::uint32_t>(r));
  };
  // Every choice of entered pairs for the arguments of rule r whose largest number is k, taken
  // at its first position holding k: numbers below k before that position, up to k after it.
  // `below[i]` and `upto[i]` count the entered pairs at argument i under k and up to k, counted
  // once per rule, so that a rule of large arity costs its arity per pair and not its square.
  std::vector<std::size_t> pick, limit, below, upto;
  auto fire_at = [&](std::size_t r, std::size_t fixed, std::uint32_t k) {
    const std::size_t m = p.arity(r);
    const std::uint32_t* as = p.args_of(r);
    for (std::size_t i = 0; i < m; ++i)
      limit[i] = i == fixed ? 1 : i < fixed ? below[i] : upto[i];
    pick.assign(m, 0);
    child_pairs.resize(m);
    child_sets.resize(m);
    while (true) {
      for (std::size_t i = 0; i < m; ++i) {
        child_pairs[i] = i == fixed ? k : entered_at[as[i]][pick[i]];
        child_sets[i] = run.pairs.pair(child_pairs[i]).second;
      }
      fire(r);
      if (done()) return true;
      std::size_t i = 0;
      while (i < m && ++pick[i] == limit[i])
        pick[i++] = 0;
      if (i == m) return false;
    }
  };
  // Pair k taken at each position of rule r that holds its state q and has only numbers below k
  // before it (past the first position without one, no choice remains).
  auto fire_all = [&](std::size_t r, std::uint32_t q, std::uint32_t k) {
    const std::size_t m = p.arity(r);
    const std::uint32_t* as = p.args_of(r);
    below.resize(m);
    upto.resize(m);
    limit.resize(m);
    std::size_t last = m; // the first position without a number below k
    for (std::size_t i = 0; i < m; ++i) {
      const auto& ids = entered_at[as[i]];
      upto[i] = static_cast<std::size_t>(std::upper_bound(ids.begin(), ids.end(), k) - ids.begin());
      if (upto[i] == 0) return false; // at another state than q: no pair there yet
      // Pair k is entered at q alone: the pairs at q up to k hold it, those elsewhere do not.
      below[i] = as[i] == q ? upto[i] - 1 : upto[i];
      if (below[i] == 0 && last == m) last = i;
    }
    for (std::size_t i = 0; i <= last && i < m; ++i)
      if (as[i] == q && fire_at(r, i, k)) return true;
    return false;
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
    const auto [q, s] = run.pairs.pair(k);
    for (const std::uint32_t* e = p_eps.first(q); e != p_eps.last(q); ++e) {
      const std::uint32_t to = reach(*e, qs.relevant(s, *e));
      if (record) run.out.eps.emplace_back(k, to);
      if (done()) return run;
    }
    for (const std::uint32_t* r = p_by_arg.first(q); r != p_by_arg.last(q); ++r)
      if (fire_all(*r, q, k)) return run;
  }
  return run;
}

// The run's automaton over its pairs, its accepting entered pairs final.
Subset_product Subset_engine::Impl::finish(Subset_product run) {
  run.out.states = static_cast<std::uint32_t>(run.pairs.size());
  for (std::uint32_t id = 0; id < run.pairs.size(); ++id) {
    const auto [q, s] = run.pairs.pair(id);
    if (run.entered[id] && accepting(q, s)) run.out.finals.push_back(id);
  }
  return run;
}

// The entered pairs of the first pass that an accepting pair is reached from, over its rules and
// epsilon pairs with their set-aside targets replaced by the pairs below them.
std::vector<char> Subset_engine::Impl::marked(const Subset_product& first,
                                              const std::vector<std::uint32_t>& cover) {
  auto entered_below = [&](std::uint32_t t) { return cover[t] == kNone ? t : cover[t]; };
  const Lists down = Lists::build(first.pairs.size(), [&](const auto& add) {
    for (std::size_t r = 0; r < first.out.rule_count(); ++r)
      for (std::size_t i = 0; i < first.out.arity(r); ++i)
        add(entered_below(first.out.targets[r]), first.out.args_of(r)[i]);
    for (const auto& [from, to] : first.out.eps)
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
  for (std::uint32_t f : first.out.finals)
    visit(f);
  while (!work.empty()) {
    const std::uint32_t id = work.back();
    work.pop_back();
    for (const std::uint32_t* c = down.first(id); c != down.last(id); ++c)
      visit(*c);
  }
  return useful;
}

Subset_engine::Subset_engine(const Dense_ta& p, std::vector<std::uint32_t> p_keys,
                             const Dense_ta& n, std::vector<std::uint32_t> n_keys,
                             const Subset_options& options)
    : impl_(std::make_unique<Impl>(p, std::move(p_keys), n, std::move(n_keys), options)) {}

Subset_engine::~Subset_engine() = default;

const std::vector<std::uint32_t>& Subset_engine::set(std::uint32_t s) const {
  return impl_->qs.set(s);
}

Subset_product Subset_engine::explore() {
  Impl& e = *impl_;
  Subset_product all = e.finish(e.run(
      true, [](std::uint32_t, std::uint32_t, std::uint32_t) { return true; },
      [] { return false; }));
  all.first_pairs = all.pairs.size();
  all.first_rules = all.out.rule_count();
  return all;
}

Subset_product Subset_engine::useful() {
  Impl& e = *impl_;
  if (!e.options.prune) return explore();
  e.qs.remember_every_answer(); // a second pass asks the first one's questions again
  Subsets_at below;
  std::vector<std::uint32_t> cover; // per pair: an entered pair below it, kNone if entered
  Subset_product first = e.finish(e.run(
      true,
      [&](std::uint32_t q, std::uint32_t s, std::uint32_t id) {
        std::uint32_t c = below.inside(q, s, e.qs, e.cover_allowance());
        if (c == kUnknown) c = kNone;
        cover.push_back(c);
        if (c == kNone) below.insert(q, s, id, e.qs);
        return c == kNone;
      },
      [] { return false; }));
  first.first_pairs = first.pairs.size();
  first.first_rules = first.out.rule_count();
  if (std::all_of(cover.begin(), cover.end(), [](std::uint32_t c) { return c == kNone; }))
    return first;
  const std::size_t first_pairs = first.first_pairs, first_rules = first.first_rules;
  const std::vector<char> useful = e.marked(first, cover);
  Subsets_at marked;
  std::vector<char> marked_at(e.p.states, 0);
  bool any = false;
  for (std::uint32_t id = 0; id < first.pairs.size(); ++id)
    if (useful[id]) {
      const auto [q, s] = first.pairs.pair(id);
      marked.insert(q, s, id, e.qs);
      marked_at[q] = 1;
      any = true;
    }
  first = Subset_product{};
  Subset_product second;
  if (any)
    second = e.finish(e.run(
        true,
        [&](std::uint32_t q, std::uint32_t s, std::uint32_t) {
          return marked_at[q] && marked.inside(q, s, e.qs, e.cover_allowance()) != kNone;
        },
        [] { return false; }));
  else
    second.out = Dense_ta(e.p.table, e.p.tracks);
  second.first_pairs = first_pairs;
  second.first_rules = first_rules;
  second.second_pass = true;
  return second;
}

std::optional<bool> Subset_engine::empty() {
  Impl& e = *impl_;
  if (e.p.finals.empty()) return true;
  Subsets_at below;
  bool witness = false, over = false;
  e.run(
      false,
      [&](std::uint32_t q, std::uint32_t s, std::uint32_t id) {
        if (e.options.prune) {
          const std::uint32_t c = below.inside(q, s, e.qs, e.cover_allowance());
          if (c != kNone && c != kUnknown) return false;
          below.insert(q, s, id, e.qs);
        }
        witness = witness || e.accepting(q, s);
        return true;
      },
      [&] {
        if (!witness && e.work() > e.options.work_limit) over = true;
        return witness || over;
      });
  if (witness) return false;
  if (over) return std::nullopt;
  return true;
}

} // namespace quorlin::zep::dense
