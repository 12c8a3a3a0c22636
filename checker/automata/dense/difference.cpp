// The difference P minus N over track lists: the subset engine (subset.hpp) with P's rules keyed
// by their symbols on N's tracks, sets pruned to what P can ask.
#include "checker/automata/dense/difference.hpp"

#include "base/fatal.hpp"
#include "base/stats.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/subset.hpp"
#include "checker/automata/dense/tracks.hpp"
#include "checker/automata/dense/trim.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

namespace quorlin::zep::dense {

namespace {

// Differences against rules of this many arguments are tried by obligations first, within this
// many units of work per rule and argument of the operands and per fourth power of the widest
// rule's arity, up to `kObligationWide` of those: N's rules over a wide symbol, each refuted at
// any of its positions, give a few choices per pair of positions, each a rule of that arity,
// and finding them compares choices pairwise.
constexpr std::size_t kObligationArity = 3;
constexpr std::uint64_t kObligationWork = 64, kObligationWide = std::uint64_t{1} << 18;

// The engine for P minus N (both trimmed): a rule's key is its symbol on N's tracks, the key of
// the all-absent symbol marking P's rules that read none of N's tracks; P's keys that N has no
// rule of are kNone.
struct Keyed_difference {
  std::vector<std::uint32_t> p_keys, n_keys;
  Subset_options options;

  Keyed_difference(const Dense_ta& p, const std::vector<std::uint32_t>& proj, const Dense_ta& n) {
    Vec_ids keys;
    options.absent_key = keys.intern(std::vector<std::uint32_t>(n.tracks(), 0));
    options.relevant_only = true;
    n_keys.reserve(n.rule_count());
    for (std::size_t r = 0; r < n.rule_count(); ++r)
      n_keys.push_back(keys.intern(std::vector<std::uint32_t>(n.sym(r).begin(), n.sym(r).end())));
    p_keys.resize(p.rule_count());
    std::vector<std::uint32_t> k(n.tracks());
    for (std::size_t r = 0; r < p.rule_count(); ++r) {
      for (std::size_t i = 0; i < k.size(); ++i)
        k[i] = p.sym(r)[proj[i]];
      p_keys[r] = keys.find(k);
    }
  }
};

// A choice of arguments that refute rules: (argument position << 32 | state) pairs, ascending.
using Choice = std::vector<std::uint64_t>;

// Per state of N, whether it accepts every term P's rules can build: for every key of P's rules
// it has a rule of that key and arity into itself with itself at every argument. A P without
// keys N reads (kNone, or the all-absent key) has none.
std::vector<char> holding_all(const Dense_ta& p, const Keyed_difference& k, const Dense_ta& n) {
  std::vector<char> all(n.states(), 0);
  std::vector<std::pair<std::uint32_t, std::size_t>> keys; // (key, arity) of P's rules
  for (std::size_t r = 0; r < p.rule_count(); ++r) {
    if (k.p_keys[r] == kNone || k.p_keys[r] == k.options.absent_key) return all;
    keys.emplace_back(k.p_keys[r], p.arity(r));
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<std::vector<std::pair<std::uint32_t, std::size_t>>> loops(n.states());
  for (std::size_t r = 0; r < n.rule_count(); ++r) {
    const std::uint32_t q = n.target(r);
    const auto as = n.args_of(r);
    if (std::all_of(as.begin(), as.end(), [q](std::uint32_t a) { return a == q; }))
      loops[q].emplace_back(k.n_keys[r], n.arity(r));
  }
  for (std::uint32_t q = 0; q < n.states(); ++q) {
    std::sort(loops[q].begin(), loops[q].end());
    all[q] = std::includes(loops[q].begin(), loops[q].end(), keys.begin(), keys.end());
  }
  return all;
}

// The choices of `from` extended so that they also refute N's rule r (an argument avoids r's
// state there, never a state that holds every term: that choice has no tuple), keeping only
// those no other one is contained in: a choice that asks more of every argument accepts no
// more tuples. Charges `work`.
std::vector<Choice> refute(const std::vector<Choice>& from, const Dense_ta& n, std::size_t r,
                           const std::vector<char>& holds_all, std::uint64_t& work) {
  std::vector<Choice> next;
  const std::span<const State> ps = n.args_of(r);
  for (const Choice& c : from) {
    bool refuted = false;
    for (std::uint64_t i = 0; i < n.arity(r) && !refuted; ++i)
      refuted = std::binary_search(c.begin(), c.end(), i << 32 | ps[i]);
    if (refuted) {
      next.push_back(c);
      continue;
    }
    for (std::uint64_t i = 0; i < n.arity(r); ++i) {
      if (holds_all[ps[i]]) continue;
      Choice d = c;
      d.insert(std::upper_bound(d.begin(), d.end(), i << 32 | ps[i]), i << 32 | ps[i]);
      work += d.size();
      next.push_back(std::move(d));
    }
  }
  std::sort(next.begin(), next.end(), [](const Choice& x, const Choice& y) {
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  std::vector<Choice> kept;
  for (Choice& c : next) {
    bool subsumed = false;
    for (std::size_t k = 0; k < kept.size() && !subsumed; ++k) {
      work += kept[k].size() + 1;
      subsumed = std::includes(c.begin(), c.end(), kept[k].begin(), kept[k].end());
    }
    if (!subsumed) kept.push_back(std::move(c));
  }
  return kept;
}

// P minus N by obligations: a state is a state of P with a set of N's states the tuple must
// avoid, from P's finals with N's finals down. A tuple f(t1..tn) avoids them when every rule of
// N over f (on N's tracks) into them is refuted at some argument, so a rule of the result is a
// choice, for each of those rules, of an argument that avoids its state there. The subset
// construction's rules are every combination of the sets entered at each argument, exponential
// in a wide symbol's arity; here k rules into the set give at most n^k choices (n for one),
// fewer once subsumed ones go. Both accept exactly P's tuples whose restriction N rejects.
// Gives up (nothing) past `limit` units of work.
std::optional<Dense_ta> difference_by_obligations(const Dense_ta& p, const Keyed_difference& k,
                                                  const Dense_ta& n, std::uint64_t limit) {
  std::vector<std::vector<std::uint32_t>> p_into(p.states()), eps_into(p.states()), n_over;
  for (std::uint32_t r = 0; r < p.rule_count(); ++r)
    p_into[p.target(r)].push_back(r);
  for (const auto& [from, to] : p.eps())
    eps_into[to].push_back(from);
  for (std::uint32_t r = 0; r < n.rule_count(); ++r) {
    n_over.resize(std::max<std::size_t>(n_over.size(), k.n_keys[r] + 1));
    n_over[k.n_keys[r]].push_back(r);
  }
  const std::vector<char> holds_all = holding_all(p, k, n);
  Dense_ta out(p.table(), p.tracks());
  Vec_ids states; // P's state, then N's states to avoid, ascending
  std::vector<State> finals;
  for (const State f : p.finals()) {
    std::vector<std::uint32_t> root{f};
    root.insert(root.end(), n.finals().begin(), n.finals().end());
    finals.push_back(states.intern(root));
  }
  std::uint64_t work = 0;
  std::vector<std::uint32_t> args, child;
  for (std::uint32_t q = 0; q < states.size() && work <= limit; ++q) {
    const std::vector<std::uint32_t>& key = states.value(q); // stays put while others are added
    for (const std::uint32_t from : eps_into[key[0]]) {
      child = key;
      child[0] = from;
      out.add_eps(states.intern(child), q);
    }
    const std::span<const std::uint32_t> avoid(key.begin() + 1, key.end());
    for (const std::uint32_t pr : p_into[key[0]]) {
      std::vector<Choice> choices{Choice{}};
      const std::uint32_t s = k.p_keys[pr];
      static const std::vector<std::uint32_t> none;
      // Both branches lvalues: N's rules over the key are read in place, not copied.
      const std::vector<std::uint32_t>& over = s < n_over.size() ? n_over[s] : none;
      for (const std::uint32_t r : over) {
        if (!std::binary_search(avoid.begin(), avoid.end(), n.target(r))) continue;
        if (n.arity(r) > p.arity(pr)) return std::nullopt;
        choices = refute(choices, n, r, holds_all, work);
        if (work > limit) return std::nullopt;
      }
      for (const Choice& c : choices) {
        args.clear();
        auto at = c.begin();
        for (std::uint64_t i = 0; i < p.arity(pr); ++i) {
          child.assign(1, p.args_of(pr)[i]);
          for (; at != c.end() && (*at >> 32) == i; ++at)
            child.push_back(static_cast<std::uint32_t>(*at));
          args.push_back(states.intern(child));
        }
        work += args.size() + 1;
        out.add_rule(p.sym(pr).data(), args.data(), args.size(), q);
      }
    }
  }
  if (work > limit) return std::nullopt;
  out.add_states(static_cast<State>(states.size()));
  out.set_finals(std::move(finals));
  out.finish();
  return trim(out);
}

} // namespace

Dense_ta difference(const Dense_ta& p0, const std::vector<Nat>& tp, const Dense_ta& n0,
                    const std::vector<Nat>& tn) {
  debug_check(p0);
  debug_check(n0);
  stats::Scope scope("automata.difference");
  if (tn.empty()) return empty(n0) ? trim(p0) : empty_dense(p0.table(), tp.size());
  Dense_ta p_storage, n_storage;
  const Dense_ta& p = trim_unless_trimmed(p0, p_storage);
  const Dense_ta& n = trim_unless_trimmed(n0, n_storage);
  Keyed_difference k(p, positions_in(tp, tn), n);
  // Against rules of three or more arguments the difference by obligations is tried first,
  // within a few times what the operands hold: there the subset construction's rules multiply.
  if (const std::size_t widest = widest_rule(n); n.eps().empty() && widest >= kObligationArity) {
    const std::uint64_t size =
        p.rule_count() + p.all_args().size() + n.rule_count() + n.all_args().size();
    if (std::optional<Dense_ta> out = difference_by_obligations(
            p, k, n,
            kObligationWork *
                (size + std::min<std::uint64_t>(std::uint64_t{widest} * widest * widest * widest,
                                                kObligationWide)))) {
      stats::Scope("automata.difference.obligations"); // counted in statistics builds
      scope.size(out->states(), out->rule_count());
      return std::move(*out);
    }
  }
  Subset_engine engine(p, std::move(k.p_keys), n, std::move(k.n_keys), k.options);
  const Subset_product prod = engine.useful();
  stats::intermediate("automata.difference.cover", prod.first_pairs, prod.first_rules);
  if (prod.second_pass)
    stats::intermediate("automata.difference", prod.pairs.size(), prod.out.rule_count());
  Dense_ta out = trim(prod.out);
  scope.size(out.states(), out.rule_count());
  debug_check(out);
  return out;
}

bool difference_empty(const Dense_ta& p0, const std::vector<Nat>& tp, const Dense_ta& n0,
                      const std::vector<Nat>& tn) {
  debug_check(p0);
  debug_check(n0);
  stats::Scope scope("automata.difference");
  if (tn.empty()) return empty(n0) ? empty(p0) : true;
  // P is often a product of automata, already trimmed and large: not copied then.
  Dense_ta p_storage, n_storage;
  const Dense_ta& p = trim_unless_trimmed(p0, p_storage);
  const Dense_ta& n = trim_unless_trimmed(n0, n_storage);
  Keyed_difference k(p, positions_in(tp, tn), n);
  Subset_engine engine(p, std::move(k.p_keys), n, std::move(k.n_keys), k.options);
  return *engine.empty();
}

std::optional<bool> same_tracks_difference_empty_within(const Dense_ta& p0, const Dense_ta& n0,
                                                        std::uint64_t limit) {
  debug_check(p0);
  debug_check(n0);
  stats::Scope scope("automata.difference.same_tracks");
  if (p0.tracks() != n0.tracks()) fatal("difference: operands over different tracks");
  Dense_ta p_storage, n_storage;
  const Dense_ta& p = trim_unless_trimmed(p0, p_storage);
  if (p.finals().empty()) return true;
  const Dense_ta& n = trim_unless_trimmed(n0, n_storage);
  std::vector<std::uint32_t> proj(p.tracks());
  for (std::uint32_t i = 0; i < proj.size(); ++i)
    proj[i] = i;
  Keyed_difference k(p, proj, n);
  k.options.prune = false;
  k.options.work_limit = limit;
  Subset_engine engine(p, std::move(k.p_keys), n, std::move(k.n_keys), k.options);
  return engine.empty();
}

} // namespace quorlin::zep::dense
