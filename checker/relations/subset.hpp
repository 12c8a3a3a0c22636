// The subset construction of tree automata, and the operations around it: rule signatures, the
// one-state automaton of all terms over a signature, and the deterministic automaton over the
// nonempty state sets that some ground term reaches.
//
// One engine serves every caller (the difference of term sets, of pair automata and of track
// automata): states are dense numbers in ascending state order, rules are grouped by symbol and
// arity, a group's rules are found by their first argument state, each state's epsilon closure is
// computed once, and state sets are interned to integer ids. Only sets that some ground term
// reaches are ever built, and the empty set never is.
//
// A tuple of sets is tried exactly once: when its last-found set is processed, with the sets
// found earlier. So the search tries each tuple over the reachable sets once and collects the
// rules of the deterministic automaton as it goes; no second pass over all tuples is needed.
#pragma once

#include "checker/automata/lists_of_length.hpp"
#include "checker/automata/rule_builders.hpp"
#include "checker/automata/subset_target.hpp"
#include "checker/automata/ta.hpp"
#include "checker/values/lex_set.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace subset_detail {

using Id = std::uint32_t;
inline constexpr Id none = std::numeric_limits<Id>::max();

struct Ids_hash {
  std::size_t operator()(const std::vector<Id>& v) const noexcept {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ v.size();
    for (Id x : v) {
      h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      h *= 0xff51afd7ed558ccdULL;
    }
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

// Interned state sets: ascending, duplicate-free vectors of dense states, numbered in the order
// they are first met.
class Set_table {
public:
  // The id of the set, and whether it is new.
  std::pair<Id, bool> intern(std::vector<Id> members) {
    auto [it, fresh] = ids_.try_emplace(std::move(members), static_cast<Id>(sets_.size()));
    if (fresh) sets_.push_back(&it->first);
    return {it->second, fresh};
  }
  const std::vector<Id>& members(Id x) const { return *sets_[x]; }
  std::size_t size() const noexcept { return sets_.size(); }

  // The ids ordered by the lexicographic order of their ascending member lists.
  std::vector<Id> lex_order() const {
    std::vector<Id> order(sets_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      order[i] = static_cast<Id>(i);
    std::sort(order.begin(), order.end(), [this](Id x, Id y) { return *sets_[x] < *sets_[y]; });
    return order;
  }

private:
  std::unordered_map<std::vector<Id>, Id, Ids_hash> ids_;
  std::vector<const std::vector<Id>*> sets_; // into the keys of ids_, which never move
};

// An automaton over dense states 0 .. states-1, its rules grouped by (symbol, arity) in
// ascending order. Within a group, rule k has the argument states args[k * arity ..] and the
// target targets[k]; the rules are ordered by their first argument state.
template <class F>
struct Dense_groups {
  struct Group {
    const F* sym = nullptr;
    std::size_t arity = 0;
    std::vector<Id> args;
    std::vector<Id> targets;
    std::vector<Id> first; // first argument state of each rule (arity >= 1)
  };
  std::size_t states = 0;
  std::vector<Group> groups;
  std::vector<std::pair<Id, Id>> eps;

  // The group of (f, n), or groups.size().
  std::size_t find(const F& f, std::size_t n) const {
    const Compare<F> cf{};
    auto it = std::partition_point(groups.begin(), groups.end(), [&](const Group& g) {
      const Ordera c = cf(*g.sym, f);
      return c == Ordera::Lt || (c == Ordera::Eqa && g.arity < n);
    });
    if (it == groups.end() || it->arity != n || cf(*it->sym, f) != Ordera::Eqa)
      return groups.size();
    return static_cast<std::size_t>(it - groups.begin());
  }

  // Sorts each group's rules by first argument state and records those states.
  void index() {
    for (Group& g : groups) {
      if (g.arity == 0) continue;
      const std::size_t n = g.targets.size();
      std::vector<std::size_t> order(n);
      for (std::size_t k = 0; k < n; ++k)
        order[k] = k;
      std::stable_sort(order.begin(), order.end(), [&g](std::size_t x, std::size_t y) {
        return g.args[x * g.arity] < g.args[y * g.arity];
      });
      std::vector<Id> args, targets;
      args.reserve(g.args.size());
      targets.reserve(n);
      for (std::size_t k : order) {
        args.insert(args.end(), g.args.begin() + static_cast<std::ptrdiff_t>(k * g.arity),
                    g.args.begin() + static_cast<std::ptrdiff_t>((k + 1) * g.arity));
        targets.push_back(g.targets[k]);
      }
      g.args = std::move(args);
      g.targets = std::move(targets);
      g.first.resize(n);
      for (std::size_t k = 0; k < n; ++k)
        g.first[k] = g.args[k * g.arity];
    }
  }
};

// Groups of a rule set over any ordered state type, numbered by `num`. The rule set is ordered by
// symbol, then argument list: each (symbol, arity) is one run of equal symbols split by arity.
template <class Q, class F>
Dense_groups<F> dense_groups(const FSet<Ta_rule<Q, F>>& rules, const FSet<std::pair<Q, Q>>& eps,
                             const State_numbering<Q>& num) {
  Dense_groups<F> d;
  d.states = num.size();
  const Compare<F> cf{};
  const auto& rs = rules.elements();
  for (std::size_t i = 0; i < rs.size();) {
    std::size_t j = i;
    while (j < rs.size() && cf(rs[j].sym, rs[i].sym) == Ordera::Eqa)
      ++j;
    // [i, j): one symbol; arities in ascending order form the groups.
    std::vector<std::size_t> order;
    for (std::size_t k = i; k < j; ++k)
      order.push_back(k);
    std::stable_sort(order.begin(), order.end(), [&rs](std::size_t x, std::size_t y) {
      return rs[x].args.size() < rs[y].args.size();
    });
    for (std::size_t k : order) {
      const auto& r = rs[k];
      if (d.groups.empty() || d.groups.back().sym != &rs[i].sym ||
          d.groups.back().arity != r.args.size()) {
        d.groups.emplace_back();
        d.groups.back().sym = &rs[i].sym;
        d.groups.back().arity = r.args.size();
      }
      auto& g = d.groups.back();
      for (const Q& q : r.args)
        g.args.push_back(static_cast<Id>(num.index(q)));
      g.targets.push_back(static_cast<Id>(num.index(r.target)));
    }
    i = j;
  }
  for (const auto& [p, q] : eps.elements())
    d.eps.emplace_back(static_cast<Id>(num.index(p)), static_cast<Id>(num.index(q)));
  d.index();
  return d;
}

// The targets of the subset construction over one dense automaton: for a group and a tuple of
// interned sets, every target of a rule of the group whose i-th argument state lies in the i-th
// set, closed under epsilon pairs, interned (`none` for the empty set).
template <class F>
class Subset_engine {
public:
  explicit Subset_engine(Dense_groups<F> d)
      : d_(std::move(d)), closure_begin_(d_.states, none), stamp_(d_.states, 0) {
    std::vector<std::pair<Id, Id>> eps = d_.eps;
    std::sort(eps.begin(), eps.end());
    eps_begin_.assign(d_.states + 1, 0);
    for (const auto& e : eps)
      ++eps_begin_[e.first + 1];
    for (std::size_t i = 0; i < d_.states; ++i)
      eps_begin_[i + 1] += eps_begin_[i];
    for (const auto& e : eps)
      eps_succ_.push_back(e.second);
  }

  const Dense_groups<F>& automaton() const noexcept { return d_; }
  Set_table& sets() noexcept { return sets_; }
  const Set_table& sets() const noexcept { return sets_; }
  // The states gathered into targets so far (epsilon closures included): a measure of the work
  // done, for callers that give up past a budget.
  std::uint64_t work() const noexcept { return work_; }

  // The interned target of group g on the sets xs[0 .. arity), and whether it is new.
  std::pair<Id, bool> target(std::size_t g, const Id* xs) {
    const auto& grp = d_.groups[g];
    found_.clear();
    if (++clock_ == 0) {
      std::fill(stamp_.begin(), stamp_.end(), 0);
      clock_ = 1;
    }
    if (grp.arity == 0) {
      for (Id t : grp.targets)
        add_closed(t);
    } else {
      const std::vector<Id>& first = sets_.members(xs[0]);
      auto lo = grp.first.begin();
      for (Id s : first) {
        lo = std::lower_bound(lo, grp.first.end(), s);
        auto k = static_cast<std::size_t>(lo - grp.first.begin());
        for (; k < grp.first.size() && grp.first[k] == s; ++k) {
          const Id* args = grp.args.data() + k * grp.arity;
          bool match = true;
          for (std::size_t i = 1; i < grp.arity && match; ++i) {
            const std::vector<Id>& m = sets_.members(xs[i]);
            match = std::binary_search(m.begin(), m.end(), args[i]);
          }
          if (match) add_closed(grp.targets[k]);
        }
        if (lo == grp.first.end()) break;
      }
    }
    work_ += found_.size() + 1;
    if (found_.empty()) return {none, false};
    std::sort(found_.begin(), found_.end());
    return sets_.intern(found_);
  }

  // The same, remembered per (group, tuple): for callers that ask one tuple many times.
  Id cached_target(std::size_t g, const Id* xs) {
    const std::size_t n = d_.groups[g].arity;
    // Short tuples of small ids fit one word.
    if (n <= 2 && g < (1u << 16) && (n < 1 || xs[0] < (1u << 24)) &&
        (n < 2 || xs[1] < (1u << 24))) {
      std::uint64_t key = (static_cast<std::uint64_t>(g) << 48) |
                          (n >= 1 ? std::uint64_t{xs[0]} << 24 : 0) | (n >= 2 ? xs[1] : 0);
      auto it = small_cache_.find(key);
      if (it != small_cache_.end()) return it->second;
      const Id t = target(g, xs).first;
      small_cache_.emplace(key, t);
      return t;
    }
    key_.assign(1, static_cast<Id>(g));
    key_.insert(key_.end(), xs, xs + n);
    auto it = cache_.find(key_);
    if (it != cache_.end()) return it->second;
    const Id t = target(g, xs).first;
    cache_.emplace(key_, t);
    return t;
  }

private:
  // Adds q and its epsilon closure to the current target.
  void add_closed(Id q) {
    if (stamp_[q] == clock_) return;
    if (eps_begin_[q] == eps_begin_[q + 1]) {
      stamp_[q] = clock_;
      found_.push_back(q);
      return;
    }
    for (Id x : closure(q))
      if (stamp_[x] != clock_) {
        stamp_[x] = clock_;
        found_.push_back(x);
      }
  }
  // q and every state reached from it through epsilon pairs, computed once per state.
  const std::vector<Id>& closure(Id q) {
    if (closure_begin_[q] == none) {
      closure_begin_[q] = static_cast<Id>(closures_.size());
      std::vector<Id> seen{q}, work{q};
      std::vector<std::uint8_t>& mark = scratch_;
      mark.assign(d_.states, 0);
      mark[q] = 1;
      while (!work.empty()) {
        const Id p = work.back();
        work.pop_back();
        for (std::size_t k = eps_begin_[p]; k < eps_begin_[p + 1]; ++k) {
          const Id r = eps_succ_[k];
          if (!mark[r]) {
            mark[r] = 1;
            seen.push_back(r);
            work.push_back(r);
          }
        }
      }
      work_ += seen.size();
      closures_.push_back(std::move(seen));
    }
    return closures_[closure_begin_[q]];
  }

  Dense_groups<F> d_;
  Set_table sets_;
  std::vector<std::size_t> eps_begin_;
  std::vector<Id> eps_succ_;
  std::vector<Id> closure_begin_; // index into closures_, or none
  std::vector<std::vector<Id>> closures_;
  std::vector<std::uint8_t> scratch_;
  std::vector<std::uint32_t> stamp_;
  std::uint32_t clock_ = 0;
  std::uint64_t work_ = 0;
  std::vector<Id> found_;
  std::vector<Id> key_;
  std::unordered_map<std::vector<Id>, Id, Ids_hash> cache_;
  std::unordered_map<std::uint64_t, Id> small_cache_;
};

// A rule of the deterministic automaton: group, argument sets, target set.
struct Subset_rule {
  std::size_t group;
  std::vector<Id> args;
  Id target;
};

// Calls fn(tuple) for every tuple of length n over the ids 0 .. x that holds x, each once: x
// first occurs at position k, the positions before k hold smaller ids, the rest any up to x.
// Visiting the ids in ascending order and calling this for each thus meets every tuple over the
// visited ids exactly once, when the last of its ids is visited.
template <class Fn>
void for_each_tuple_holding(std::size_t n, Id x, std::vector<Id>& tuple, Fn&& fn) {
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0 && x == 0) break;
    tuple.assign(n, 0);
    tuple[k] = x;
    for (bool more = true; more;) {
      fn(static_cast<const std::vector<Id>&>(tuple));
      more = false;
      for (std::size_t i = n; i-- > 0;) {
        if (i == k) continue;
        if (tuple[i] + 1 < (i < k ? x : x + 1)) {
          ++tuple[i];
          more = true;
          break;
        }
        tuple[i] = 0;
      }
    }
  }
}

// The reachable sets (interned in the engine, in the order found) and the rules over them. Sets
// are processed in the order found; processing x tries, for every group of arity n >= 1, every
// tuple over the sets 0 .. x that holds x, each once: x first occurs at position k, the positions
// before k hold earlier sets.
template <class F>
std::vector<Subset_rule> explore_subsets(Subset_engine<F>& e) {
  const auto& groups = e.automaton().groups;
  std::vector<Subset_rule> out;
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (groups[g].arity == 0) {
      const Id t = e.target(g, nullptr).first;
      if (t != none) out.push_back(Subset_rule{g, {}, t});
    }
  std::vector<Id> tuple;
  for (Id x = 0; x < e.sets().size(); ++x) {
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const std::size_t n = groups[g].arity;
      if (n == 0) continue;
      for_each_tuple_holding(n, x, tuple, [&](const std::vector<Id>& args) {
        const Id t = e.target(g, args.data()).first;
        if (t != none) out.push_back(Subset_rule{g, args, t});
      });
    }
  }
  return out;
}

} // namespace subset_detail

// ---- The subset construction on values
// -----------------------------------------------------------

// A reachable state set of the subset construction, ordered by its ascending element list.
template <class Q>
using Subset_state = FSet_Lex_Wrapper<Q>;

namespace subset_detail {

template <class Q>
Subset_state<Q> subset_value(const State_numbering<Q>& num, const std::vector<Id>& members) {
  std::vector<Q> xs;
  xs.reserve(members.size());
  for (Id i : members)
    xs.push_back(num.state(i));
  return Subset_state<Q>{FSet<Q>::from_sorted_unique(std::move(xs))};
}

} // namespace subset_detail

// subset_automaton(rules, E): the nonempty state sets that some ground term reaches, and the rules
// of the deterministic automaton over them (a rule for every (symbol, arity) of the rules and
// every tuple of reachable sets with a nonempty target). It has no epsilon pairs.
template <class Q, class F>
std::pair<FSet<Subset_state<Q>>, FSet<Ta_rule<Subset_state<Q>, F>>>
subset_automaton(const FSet<Ta_rule<Q, F>>& rules, const FSet<std::pair<Q, Q>>& eps) {
  using S = Subset_state<Q>;
  const State_numbering<Q> num = number_states(Ta<Q, F>{rules, eps});
  subset_detail::Subset_engine<F> e(subset_detail::dense_groups(rules, eps, num));
  const std::vector<subset_detail::Subset_rule> found = subset_detail::explore_subsets(e);
  std::vector<S> sets;
  sets.reserve(e.sets().size());
  for (subset_detail::Id x = 0; x < e.sets().size(); ++x)
    sets.push_back(subset_detail::subset_value(num, e.sets().members(x)));
  std::vector<Ta_rule<S, F>> out;
  out.reserve(found.size());
  for (const auto& r : found) {
    std::vector<S> args;
    args.reserve(r.args.size());
    for (subset_detail::Id x : r.args)
      args.push_back(sets[x]);
    out.push_back(TA_rule(*e.automaton().groups[r.group].sym, std::move(args), sets[r.target]));
  }
  return {FSet<S>::from_list(std::move(sets)), FSet<Ta_rule<S, F>>::from_list(std::move(out))};
}

// subset_successors(rules, E)(S, V): the nonempty targets of every tuple over V and S in which S
// occurs, for every (symbol, arity >= 1) of the rules in ascending order and the tuples in
// ascending order; the step of the search for the reachable sets.
template <class Q, class F>
std::vector<Subset_state<Q>>
subset_successors(const FSet<Ta_rule<Q, F>>& rules, const FSet<std::pair<Q, Q>>& eps,
                  const Subset_state<Q>& s, const FSet<Subset_state<Q>>& visited) {
  using S = Subset_state<Q>;
  const State_pair_filter<Q, F> delta(rules, eps);
  const FSet<S> w = insert(s, visited);
  std::vector<S> out;
  const FSet<std::pair<F, Nat>> sig = rule_signature(rules);
  for (const auto& [f, n] : sig.elements()) {
    if (n.is_zero()) continue;
    std::vector<std::vector<S>> tuples;
    const FSet<std::vector<S>> shorter_lists = lists_of_length(w, Nat(n.to_size() - 1));
    for (const std::vector<S>& shorter : shorter_lists.elements()) {
      const FSet<std::vector<S>> ins = insertions_at_all_positions(s, shorter);
      tuples.insert(tuples.end(), ins.begin(), ins.end());
    }
    const FSet<std::vector<S>> all = FSet<std::vector<S>>::from_list(std::move(tuples));
    for (const std::vector<S>& t : all.elements()) {
      FSet<Q> target = delta(f, t);
      if (!target.empty()) out.push_back(S{std::move(target)});
    }
  }
  return out;
}

} // namespace quorlin::zep
