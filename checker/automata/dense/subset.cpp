#include "checker/automata/dense/subset.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/subset_cover.hpp"
#include "checker/automata/dense/subset_questions.hpp"
#include "checker/automata/dense/subset_wide.hpp"

#include <algorithm>
#include <functional>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace quorlin::zep::dense {

using subset_detail::kBroken;
using subset_detail::kUnknown;
using subset_detail::Subset_questions;
using subset_detail::Subsets_at;
using subset_detail::Walk_graph;

namespace {

// A rule of this arity or more, with more tuples than this, is walked (see `walk`). A question
// about a wide rule visits every rule of N with its first argument in the first set (thousands
// for a complement over a wide symbol), where the walk merges the rules whose remaining arguments
// agree.
constexpr std::size_t kWalkedTuples = 1, kWalkedArity = 3;

template <class Enter, class Done>
struct Lambda_policy {
  Enter enter_;
  Done done_;
  bool enter(std::uint32_t q, std::uint32_t s, std::uint32_t id) const { return enter_(q, s, id); }
  bool done() const { return done_(); }
};
template <class Enter, class Done>
Lambda_policy<Enter, Done> policy(Enter enter, Done done) {
  return {std::move(enter), std::move(done)};
}

} // namespace

// A run's state: its product so far, its entered pairs per P state, and how many pairs it took.
struct Pass {
  Subset_product run;
  bool record = false;
  // Rules of `kWalkedArity` arguments or more walked even in a run that keeps rules, and not
  // kept: `useful_wide` forms their useful tuples afterwards.
  bool walk_wide = false;
  std::vector<std::vector<std::uint32_t>> entered_at; // per P state: pair numbers, ascending
  std::uint32_t head = 0;                             // the pairs below are taken
  // With `record_witness`, per pair: the rule that reached it first (kNone: an epsilon pair from
  // its one child), and its child pairs.
  std::vector<std::uint32_t> via_rule, via_start{0}, via_kids;
};

struct Subset_engine::Impl {
  const Dense_ta* p;
  Dense_ta own; // P read lazily
  bool lazy;
  Subset_options options;
  Subset_questions qs;
  Lists p_by_arg, p_eps;                               // built P
  std::vector<std::vector<std::uint32_t>> by_arg, eps; // lazily read P
  std::function<void(std::uint32_t)> first_taken;
  std::vector<char> taken_state;
  std::vector<char> p_final, n_final;
  std::vector<std::uint8_t> rejecting; // per set: 0 unknown, 1 holds a final of N, 2 not
  std::uint64_t tuples = 0;
  // The search of `empty` and `search`, kept between calls for P read lazily.
  Pass searched;
  Subsets_at below;
  bool witness = false, over = false, walked = false;
  std::uint32_t found = kNone;

  Impl(const Dense_ta& p0, std::vector<std::uint32_t> p_keys, const Dense_ta& n,
       std::vector<std::uint32_t> n_keys, const Subset_options& o)
      : p(&p0), lazy(false), options(o), qs(p0, std::move(p_keys), n, std::move(n_keys), o),
        p_final(p0.states(), 0), n_final(n.states(), 0) {
    // P's rules by argument state, each rule once per state (a rule repeating a state is fired
    // at every position of it from one listing), in rule order: counted and placed in two passes
    // over the rules. Sorting (state, rule) pairs cost more than the rest of a large search's
    // start (products of normal-form automata, a million rules of arity up to 3).
    std::vector<std::uint32_t> last_rule(p0.states(), kNone);
    p_by_arg = Lists::build(p0.states(), [&](const auto& add) {
      std::fill(last_rule.begin(), last_rule.end(), kNone);
      for (std::uint32_t r = 0; r < p0.rule_count(); ++r)
        for (std::size_t i = 0; i < p0.arity(r); ++i) {
          const std::uint32_t q = p0.args_of(r)[i];
          if (last_rule[q] == r) continue;
          last_rule[q] = r;
          add(q, r);
        }
    });
    p_eps = Lists::of_edges(p0.states(), p0.eps());
    for (std::uint32_t f : p0.finals())
      p_final[f] = 1;
    for (std::uint32_t f : n.finals())
      n_final[f] = 1;
    searched.entered_at.resize(p0.states());
  }
  Impl(std::shared_ptr<Symbol_table> table, std::uint32_t tracks, const Dense_ta& n,
       std::vector<std::uint32_t> n_keys, Subset_options o,
       std::function<void(std::uint32_t)> taken)
      : p(&own), own(std::move(table), tracks), lazy(true), options(without_relevance(o)),
        qs(own, {}, n, std::move(n_keys), options), first_taken(std::move(taken)),
        n_final(n.states(), 0) {
    qs.remember_every_answer();
    for (std::uint32_t f : n.finals())
      n_final[f] = 1;
  }
  static Subset_options without_relevance(Subset_options o) {
    o.relevant_only = false;
    return o;
  }

  // The rules and epsilon successors at P state q.
  std::pair<const std::uint32_t*, const std::uint32_t*> rules_at(std::uint32_t q) const {
    if (!lazy) return {p_by_arg.first(q), p_by_arg.last(q)};
    return {by_arg[q].data(), by_arg[q].data() + by_arg[q].size()};
  }
  std::pair<const std::uint32_t*, const std::uint32_t*> eps_at(std::uint32_t q) const {
    if (!lazy) return {p_eps.first(q), p_eps.last(q)};
    return {eps[q].data(), eps[q].data() + eps[q].size()};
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

  // The first pass of `empty` and `search`: pairs above an entered pair of their P state set
  // aside, stopped at the first accepting pair or past the work limit.
  struct Empty_policy {
    Impl& e;
    bool enter(std::uint32_t q, std::uint32_t s, std::uint32_t id) const {
      if (e.options.prune) {
        const std::uint32_t c = e.below.inside(q, s, e.qs, e.cover_allowance());
        if (c != kNone && c != kUnknown) return false;
        e.below.insert(q, s, id, e.qs);
      }
      if (!e.witness && e.accepting(q, s)) {
        e.witness = true;
        e.found = id;
      }
      return true;
    }
    bool done() const {
      if (!e.witness && e.work() > e.options.work_limit) e.over = true;
      return e.witness || e.over;
    }
  };
  const Empty_policy empty_policy{*this};
  // What `empty` and `search` answer once their search stopped.
  std::optional<bool> verdict() const {
    if (witness) return false;
    if (over) return std::nullopt;
    return true;
  }

  template <class Policy>
  struct Firing;
  template <class Policy>
  Subset_product run(bool record, const Policy& policy);
  Subset_product finish(Subset_product run);
  bool has_wide_rule() const;
  Subset_product useful_wide();
};

// The bottom-up pairs from P's rules: every rule fired on every choice of entered pairs for its
// arguments, each choice once (when its newest pair comes off the list, or the rule arrives;
// pairs are entered in number order). `policy.enter(q, s, id)` says whether a new pair is
// entered, i.e. its own uses are fired; with `record`, every fired rule and epsilon pair is
// recorded, its target a pair number whether entered or not. A run stops early once
// `policy.done()` holds after a rule fired.
template <class Policy>
struct Subset_engine::Impl::Firing {
  Firing(Impl& e0, Pass& pass0, const Policy& policy0) : e(e0), pass(pass0), policy(policy0) {}

  Impl& e;
  Pass& pass;
  const Policy& policy;
  std::vector<std::uint32_t> child_pairs, child_sets;
  std::vector<std::size_t> pick, limit, below, upto;
  std::uint32_t via = kNone; // the pair an epsilon pair leads from, for witnesses
  // The walk's partial answers, layer after layer: each with the node it extends and the pair
  // chosen there (witnesses read the choices back), and whether pair k was chosen.
  struct Node {
    std::uint32_t partial, parent, pair;
    bool has_k;
  };
  std::vector<Node> nodes;
  std::unordered_map<std::uint64_t, std::uint32_t> layer;

  std::uint32_t reach(std::uint32_t q, std::uint32_t s, std::uint32_t rule) {
    auto [id, fresh] = pass.run.pairs.insert(q, s);
    if (fresh) {
      ++e.tuples;
      if (e.options.record_witness) {
        pass.via_rule.push_back(rule);
        if (rule == kNone)
          pass.via_kids.push_back(via);
        else
          pass.via_kids.insert(pass.via_kids.end(), child_pairs.begin(), child_pairs.end());
        pass.via_start.push_back(static_cast<std::uint32_t>(pass.via_kids.size()));
      }
      pass.run.entered.push_back(policy.enter(q, s, id) ? 1 : 0);
      if (pass.run.entered.back()) pass.entered_at[q].push_back(id);
    }
    return id;
  }
  void fire(std::size_t r) {
    ++e.tuples;
    charge_work(child_sets.size() + 1);
    const Dense_ta& ta = *e.p;
    const std::uint32_t s = e.qs.relevant(e.qs.answer(r, child_sets), ta.targets()[r]);
    if (s == kBroken || (s == e.qs.empty_set() && !e.options.empty_sets)) return;
    const std::uint32_t id = reach(ta.targets()[r], s, static_cast<std::uint32_t>(r));
    if (!pass.record) return;
    pass.run.out.add_rule(ta.sym(r), child_pairs, id);
    pass.run.p_rule.push_back(static_cast<std::uint32_t>(r));
  }
  // Every choice of entered pairs for the arguments of rule r with pair k at position `fixed`
  // (none when `fixed` is the arity), position i ranging over the first `limit[i]` entered
  // pairs of its state. Whether the run is done.
  bool fire_tuples(std::size_t r, std::size_t fixed, std::uint32_t k) {
    const std::size_t m = e.p->arity(r);
    const auto as = e.p->args_of(r);
    pick.assign(m, 0);
    child_pairs.resize(m);
    child_sets.resize(m);
    while (true) {
      for (std::size_t i = 0; i < m; ++i) {
        child_pairs[i] = i == fixed ? k : pass.entered_at[as[i]][pick[i]];
        child_sets[i] = pass.run.pairs.pair(child_pairs[i]).second;
      }
      fire(r);
      if (policy.done()) return true;
      std::size_t i = 0;
      while (i < m && ++pick[i] == limit[i])
        pick[i++] = 0;
      if (i == m) return false;
    }
  }
  // The sets rule r reaches over every choice of the first `limit[i]` entered pairs at each
  // position i, with pair k at some position when `need_k`; for a run that keeps no rules, which
  // needs the pairs reached and not the tuples. One layer of partial answers per position, equal
  // ones merged: a wide rule whose positions offer a few sets each costs its arity times the
  // partial answers and the choices, where its tuples are the product of the choices.
  bool walk(std::size_t r, std::uint32_t k, bool need_k) {
    if (!e.walked) {
      e.walked = true;
      stats::Scope("automata.subset.walked"); // counted in statistics builds, once per engine
    }
    const std::size_t m = e.p->arity(r);
    const auto as = e.p->args_of(r);
    nodes.clear();
    nodes.push_back({e.qs.walk_start(r), kNone, kNone, !need_k});
    std::size_t begin = 0, end = 1;
    for (std::size_t i = 0; i < m; ++i) {
      layer.clear();
      const std::vector<std::uint32_t>& ids = pass.entered_at[as[i]];
      for (std::size_t x = begin; x < end; ++x)
        for (std::size_t c = 0; c < limit[i]; ++c) {
          ++e.tuples;
          charge_work(1);
          const std::uint32_t next = e.qs.walk_step(nodes[x].partial, static_cast<std::uint32_t>(i),
                                                    pass.run.pairs.pair(ids[c]).second);
          if (next == kBroken) continue;
          const bool has_k = nodes[x].has_k || ids[c] == k;
          if (layer.emplace((std::uint64_t(next) << 1) | has_k, nodes.size()).second)
            nodes.push_back({next, static_cast<std::uint32_t>(x), ids[c], has_k});
        }
      begin = end;
      end = nodes.size();
      if (begin == end) return false;
      if (policy.done()) return true;
    }
    const Dense_ta& ta = *e.p;
    for (std::size_t x = begin; x < end; ++x) {
      if (!nodes[x].has_k) continue;
      ++e.tuples;
      std::uint32_t s = e.qs.walk_end(nodes[x].partial, m);
      if (s == kBroken) continue;
      s = e.qs.relevant(s, ta.targets()[r]);
      if (s == e.qs.empty_set() && !e.options.empty_sets) continue;
      if (e.options.record_witness) {
        child_pairs.resize(m);
        for (std::size_t y = x, i = m; i-- > 0; y = nodes[y].parent)
          child_pairs[i] = nodes[y].pair;
      }
      reach(ta.targets()[r], s, static_cast<std::uint32_t>(r));
      if (policy.done()) return true;
    }
    return false;
  }
  // Whether rule r's tuples over `limit` are walked: past a few positions (a rule of one or two
  // arguments merges little, and its answers are remembered by question), in a run that keeps
  // no rules, once they are more than a few.
  bool walked(std::size_t m) const {
    if (m < kWalkedArity) return false;
    if (pass.walk_wide) return true;
    if (pass.record) return false;
    std::size_t count = 1;
    for (std::size_t i = 0; i < m && count <= kWalkedTuples; ++i)
      count *= limit[i];
    return count > kWalkedTuples;
  }
  // Rule r with every choice of the pairs taken so far: a rule that arrives after them.
  bool fire_taken(std::size_t r) {
    const std::size_t m = e.p->arity(r);
    const auto as = e.p->args_of(r);
    limit.resize(m);
    for (std::size_t i = 0; i < m; ++i) {
      const auto& ids = pass.entered_at[as[i]];
      limit[i] = static_cast<std::size_t>(std::lower_bound(ids.begin(), ids.end(), pass.head) -
                                          ids.begin());
      if (limit[i] == 0) return false;
    }
    if (walked(m)) return walk(r, kNone, false);
    return fire_tuples(r, m, kNone);
  }
  // Pair k taken at each position of rule r that holds its state q and has only numbers below k
  // before it (past the first position without one, no choice remains): numbers below k before
  // that position, up to k after it. `below[i]` and `upto[i]` count the entered pairs at
  // argument i under k and up to k, counted once per rule, so that a rule of large arity costs
  // its arity per pair and not its square.
  bool fire_all(std::size_t r, std::uint32_t q, std::uint32_t k) {
    const std::size_t m = e.p->arity(r);
    const auto as = e.p->args_of(r);
    below.resize(m);
    upto.resize(m);
    limit.resize(m);
    std::size_t last = m; // the first position without a number below k
    for (std::size_t i = 0; i < m; ++i) {
      const auto& ids = pass.entered_at[as[i]];
      upto[i] = static_cast<std::size_t>(std::upper_bound(ids.begin(), ids.end(), k) - ids.begin());
      if (upto[i] == 0) return false; // at another state than q: no pair there yet
      // Pair k is entered at q alone: the pairs at q up to k hold it, those elsewhere do not.
      below[i] = as[i] == q ? upto[i] - 1 : upto[i];
      if (below[i] == 0 && last == m) last = i;
    }
    limit = upto;
    if (walked(m)) return walk(r, k, true);
    for (std::size_t f = 0; f <= last && f < m; ++f) {
      if (as[f] != q) continue;
      for (std::size_t i = 0; i < m; ++i)
        limit[i] = i == f ? 1 : i < f ? below[i] : upto[i];
      if (fire_tuples(r, f, k)) return true;
    }
    return false;
  }
  // P's rules without arguments, then the pairs they enter.
  bool start() {
    for (std::size_t r = 0; r < e.p->rule_count(); ++r)
      if (e.p->arity(r) == 0) {
        fire(r);
        if (policy.done()) return true;
      }
    return take();
  }
  // Takes the entered pairs not taken yet, in number order.
  bool take() {
    for (; pass.head < pass.run.pairs.size(); ++pass.head) {
      const std::uint32_t k = pass.head;
      if (!pass.run.entered[k]) continue;
      const auto [q, s] = pass.run.pairs.pair(k);
      if (e.lazy && !e.taken_state[q]) {
        e.taken_state[q] = 1;
        if (e.first_taken) e.first_taken(q);
      }
      for (auto [x, xe] = e.eps_at(q); x != xe; ++x) {
        via = k;
        const std::uint32_t to = reach(*x, e.qs.relevant(s, *x), kNone);
        if (pass.record) pass.run.out.add_eps(k, to);
        if (policy.done()) return true;
      }
      for (auto [r, re] = e.rules_at(q); r != re; ++r)
        if (fire_all(*r, q, k)) {
          ++pass.head;
          return true;
        }
    }
    return false;
  }
};

template <class Policy>
Subset_product Subset_engine::Impl::run(bool record, const Policy& policy) {
  Pass pass;
  pass.record = record;
  pass.run.out = Dense_ta(p->table(), p->tracks());
  pass.entered_at.resize(p->states());
  Firing<Policy>{*this, pass, policy}.start();
  return std::move(pass.run);
}

// The run's automaton over its pairs, its accepting entered pairs final.
Subset_product Subset_engine::Impl::finish(Subset_product run) {
  run.out.add_states(static_cast<std::uint32_t>(run.pairs.size()));
  for (std::uint32_t id = 0; id < run.pairs.size(); ++id) {
    const auto [q, s] = run.pairs.pair(id);
    if (run.entered[id] && accepting(q, s)) run.out.add_final(id);
  }
  return run;
}

bool Subset_engine::Impl::has_wide_rule() const {
  for (std::size_t r = 0; r < p->rule_count(); ++r)
    if (p->arity(r) >= kWalkedArity) return true;
  return false;
}

// `useful` over a P with rules of `kWalkedArity` arguments or more: one pass enters every pair,
// walking the wide rules (their tuples are not formed); the useful pairs are then marked
// backwards over the kept rules, the epsilon pairs and the wide rules' graphs, until none is
// added, and the wide rules' tuples through useful pairs into useful pairs are formed last. The
// result holds the useful part of the whole product (the rest is trimmed away by the caller).
Subset_product Subset_engine::Impl::useful_wide() {
  stats::Scope scope("automata.subset.wide_kept");
  Pass pass;
  pass.record = true;
  pass.walk_wide = true;
  pass.run.out = Dense_ta(p->table(), p->tracks());
  pass.entered_at.resize(p->states());
  const auto all = policy([](std::uint32_t, std::uint32_t, std::uint32_t) { return true; },
                          [] { return false; });
  Firing<decltype(all)>{*this, pass, all}.start();
  Subset_product run = finish(std::move(pass.run));
  run.first_pairs = run.pairs.size();
  subset_detail::keep_useful_wide(qs, *p, options, kWalkedArity, pass.entered_at, run);
  run.first_rules = run.out.rule_count();
  return run;
}

Subset_engine::Subset_engine(const Dense_ta& p, std::vector<std::uint32_t> p_keys,
                             const Dense_ta& n, std::vector<std::uint32_t> n_keys,
                             const Subset_options& options)
    : impl_(std::make_unique<Impl>(p, std::move(p_keys), n, std::move(n_keys), options)) {}

Subset_engine::Subset_engine(std::shared_ptr<Symbol_table> table, std::uint32_t tracks,
                             const Dense_ta& n, std::vector<std::uint32_t> n_keys,
                             const Subset_options& options,
                             std::function<void(std::uint32_t)> first_taken)
    : impl_(std::make_unique<Impl>(std::move(table), tracks, n, std::move(n_keys), options,
                                   std::move(first_taken))) {}

Subset_engine::~Subset_engine() = default;

const std::vector<std::uint32_t>& Subset_engine::set(std::uint32_t s) const {
  return impl_->qs.set(s);
}

Subset_product Subset_engine::explore() {
  Impl& e = *impl_;
  Subset_product all =
      e.finish(e.run(true, policy([](std::uint32_t, std::uint32_t, std::uint32_t) { return true; },
                                  [] { return false; })));
  all.first_pairs = all.pairs.size();
  all.first_rules = all.out.rule_count();
  return all;
}

Subset_product Subset_engine::useful() {
  Impl& e = *impl_;
  if (!e.lazy && e.has_wide_rule()) return e.useful_wide();
  if (!e.options.prune) return explore();
  e.qs.remember_every_answer(); // a second pass asks the first one's questions again
  Subsets_at below;
  std::vector<std::uint32_t> cover; // per pair: an entered pair below it, kNone if entered
  Subset_product first =
      e.finish(e.run(true, policy(
                               [&](std::uint32_t q, std::uint32_t s, std::uint32_t id) {
                                 std::uint32_t c = below.inside(q, s, e.qs, e.cover_allowance());
                                 if (c == kUnknown) c = kNone;
                                 cover.push_back(c);
                                 if (c == kNone) below.insert(q, s, id, e.qs);
                                 return c == kNone;
                               },
                               [] { return false; })));
  first.first_pairs = first.pairs.size();
  first.first_rules = first.out.rule_count();
  if (std::all_of(cover.begin(), cover.end(), [](std::uint32_t c) { return c == kNone; }))
    return first;
  const std::size_t first_pairs = first.first_pairs, first_rules = first.first_rules;
  const std::vector<char> useful = subset_detail::marked(first, cover);
  Subsets_at marked;
  std::vector<char> marked_at(e.p->states(), 0);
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
    second =
        e.finish(e.run(true, policy(
                                 [&](std::uint32_t q, std::uint32_t s, std::uint32_t) {
                                   return marked_at[q] &&
                                          marked.inside(q, s, e.qs, e.cover_allowance()) != kNone;
                                 },
                                 [] { return false; })));
  else
    second.out = Dense_ta(e.p->table(), e.p->tracks());
  second.first_pairs = first_pairs;
  second.first_rules = first_rules;
  second.second_pass = true;
  return second;
}

std::optional<bool> Subset_engine::empty() {
  Impl& e = *impl_;
  if (e.p->finals().empty()) return true;
  if (!e.witness && !e.over)
    Impl::Firing<Impl::Empty_policy>{e, e.searched, e.empty_policy}.start();
  return e.verdict();
}

std::uint32_t Subset_engine::add_state(bool final) {
  Impl& e = *impl_;
  const std::uint32_t q = e.own.add_states(1);
  e.p_final.push_back(final ? 1 : 0);
  e.taken_state.push_back(0);
  e.by_arg.emplace_back();
  e.eps.emplace_back();
  e.searched.entered_at.emplace_back();
  return q;
}

void Subset_engine::add_rule(std::uint32_t key, const Sym* sym, const std::uint32_t* args,
                             std::size_t n, std::uint32_t target) {
  Impl& e = *impl_;
  const auto r = static_cast<std::uint32_t>(e.own.rule_count());
  e.own.add_rule(sym, args, n, target);
  e.qs.add_p_key(key);
  for (std::size_t i = 0; i < n; ++i)
    if (e.by_arg[args[i]].empty() || e.by_arg[args[i]].back() != r) e.by_arg[args[i]].push_back(r);
  if (e.witness || e.over) return;
  Impl::Firing<Impl::Empty_policy>{e, e.searched, e.empty_policy}.fire_taken(r);
}

void Subset_engine::add_epsilon(std::uint32_t from, std::uint32_t to) {
  Impl& e = *impl_;
  e.own.add_eps(from, to);
  e.eps[from].push_back(to);
  if (e.witness || e.over) return;
  Impl::Firing<Impl::Empty_policy> firing{e, e.searched, e.empty_policy};
  // Over the pairs at `from` taken so far; copied, as reaching pairs may enter more there.
  const std::vector<std::uint32_t> taken = e.searched.entered_at[from];
  for (std::uint32_t k : taken) {
    if (k >= e.searched.head) break;
    firing.via = k;
    firing.reach(to, e.searched.run.pairs.pair(k).second, kNone);
    if (e.empty_policy.done()) return;
  }
}

std::optional<bool> Subset_engine::search() {
  Impl& e = *impl_;
  if (!e.witness && !e.over) Impl::Firing<Impl::Empty_policy>{e, e.searched, e.empty_policy}.take();
  return e.verdict();
}

Witness_tuple Subset_engine::witness() const {
  const Impl& e = *impl_;
  const Pass& pass = e.searched;
  if (e.found == kNone || pass.via_rule.size() <= e.found) return Witness_tuple(e.p->tracks());
  // Children were reached before their parents: ascending numbers list every pair after them.
  std::vector<std::uint32_t> order(e.found + 1);
  std::iota(order.begin(), order.end(), 0);
  return Witness_tuple::below(
      e.p->tracks(), e.found + 1, e.found, order, [&](std::uint32_t id, auto& kids) -> const Sym* {
        kids.assign(pass.via_kids.begin() + pass.via_start[id],
                    pass.via_kids.begin() + pass.via_start[id + 1]);
        return pass.via_rule[id] == kNone ? nullptr : e.p->sym(pass.via_rule[id]).data();
      });
}

std::size_t Subset_engine::pairs() const { return impl_->searched.run.pairs.size(); }

} // namespace quorlin::zep::dense
