#include "checker/relations/gtt.hpp"

#include "base/fatal.hpp"
#include "base/stats.hpp"
#include "checker/automata/bot_term.hpp"
#include "checker/automata/eps_free.hpp"
#include "checker/automata/gtt_lookup.hpp"
#include "checker/automata/product.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/rule_relabel.hpp"
#include "checker/automata/state_pairs.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace {

using Rule = Ta_rule<Nat, Symbol>;
using Auto = Ta<Nat, Symbol>;
using Eps = FSet<Nat_pair>;
using std::uint32_t;
using std::uint64_t;

// One more than the largest state of the automata (0 when they have none): adding it to the
// states of a second pair keeps them apart from the first and after them, as Inr after Inl.
Nat state_bound(const std::vector<const Auto*>& automata) {
  Nat top(0);
  bool any = false;
  auto see = [&](const Nat& q) {
    if (!any || top < q) top = q;
    any = true;
  };
  for (const Auto* a : automata) {
    for (const auto& r : a->rules.elements()) {
      for (const Nat& q : r.args)
        see(q);
      see(r.target);
    }
    for (const auto& [p, q] : a->eps.elements()) {
      see(p);
      see(q);
    }
  }
  return any ? top + Nat(1) : Nat(0);
}

// The automaton with `off` added to every state (order and set order kept).
Auto shift_states(const Auto& a, const Nat& off) {
  if (off.is_zero()) return a;
  std::vector<Rule> rules;
  rules.reserve(a.rules.size());
  for (const auto& r : a.rules.elements()) {
    std::vector<Nat> args;
    args.reserve(r.args.size());
    for (const Nat& q : r.args)
      args.push_back(q + off);
    rules.push_back(TA_rule(r.sym, std::move(args), r.target + off));
  }
  std::vector<Nat_pair> eps;
  eps.reserve(a.eps.size());
  for (const auto& [p, q] : a.eps.elements())
    eps.emplace_back(p + off, q + off);
  return TA(FSet<Rule>::from_sorted_unique(std::move(rules)),
            Eps::from_sorted_unique(std::move(eps)));
}

Eps inverse_pairs(const Eps& d) {
  std::vector<Nat_pair> out;
  out.reserve(d.size());
  for (const auto& [p, q] : d.elements())
    out.emplace_back(q, p);
  return Eps::from_list(std::move(out));
}

// The set of pairs of dense numbers reached so far: a table when the pair space is small.
class Dense_pair_set {
public:
  explicit Dense_pair_set(std::size_t n) : n_(n) {
    if (static_cast<uint64_t>(n) * n <= (uint64_t{1} << 24)) table_.assign(n * n, 0);
  }
  bool contains(uint32_t i, uint32_t j) const {
    const uint64_t k = static_cast<uint64_t>(i) * n_ + j;
    if (!table_.empty()) return table_[k] != 0;
    return set_.count(k) != 0;
  }
  // True when the pair is new.
  bool insert(uint32_t i, uint32_t j) {
    const uint64_t k = static_cast<uint64_t>(i) * n_ + j;
    if (!table_.empty()) {
      if (table_[k]) return false;
      table_[k] = 1;
      return true;
    }
    return set_.insert(k).second;
  }

private:
  std::size_t n_;
  std::vector<char> table_;
  std::unordered_set<uint64_t> set_;
};

// The interface-pair search of (B, A) over dense numbers, with the rule pairs indexed so that a
// newly reached pair (q, p) meets only the rules of B that take q at some position k and the
// rules of A with the same symbol and arity that take p at k. With `transitive`, the pair set is
// also closed under transitivity ((a, b) and (b, c) give (a, c)) in the same worklist.
class Interface_search {
public:
  Interface_search(const Auto& a, const Auto& b) {
    std::vector<Nat> states = ta_state_list(a.rules, a.eps);
    std::vector<Nat> sb = ta_state_list(b.rules, b.eps);
    states.insert(states.end(), sb.begin(), sb.end());
    num_ = State_numbering<Nat>(std::move(states));
    ra_ = automata_detail::dense_rules(a.rules, num_);
    rb_ = automata_detail::dense_rules(b.rules, num_);
    ea_ = automata_detail::dense_pairs(a.eps, num_);
    eb_ = automata_detail::dense_pairs(b.eps, num_);
    build_index();
  }

  std::size_t states() const noexcept { return num_.size(); }
  const Nat& state(std::size_t i) const { return num_.state(i); }

  // Every pair found, as (state of B, state of A) numbers.
  std::vector<std::pair<uint32_t, uint32_t>> run(bool transitive) {
    const std::size_t n = num_.size();
    Dense_pair_set seen(n);
    std::vector<std::pair<uint32_t, uint32_t>> found, work;
    // Transitivity joins a pair with the pairs found so far that continue it. With few states
    // the found pairs are also kept as bit rows (by first state) and bit columns (by second
    // state), and a join takes 64 candidates per word; otherwise it walks lists of the pairs
    // taken from the worklist before it.
    const bool bits = transitive && static_cast<uint64_t>(n) * n <= (uint64_t{1} << 28);
    const std::size_t words = (n + 63) / 64;
    std::vector<uint64_t> rows(bits ? n * words : 0), cols(bits ? n * words : 0);
    std::vector<std::vector<uint32_t>> out(transitive && !bits ? n : 0),
        in(transitive && !bits ? n : 0);
    auto reach = [&](uint32_t q, uint32_t p) {
      if (seen.insert(q, p)) {
        found.emplace_back(q, p);
        work.emplace_back(q, p);
        if (bits) {
          rows[q * words + p / 64] |= uint64_t{1} << (p % 64);
          cols[p * words + q / 64] |= uint64_t{1} << (q % 64);
        }
      }
    };
    // Calls fn(c) for every bit c set in `from` and clear in `to` (rows of `words` words).
    auto each_new = [words](const uint64_t* from, const uint64_t* to, const auto& fn) {
      for (std::size_t w = 0; w < words; ++w)
        for (uint64_t m = from[w] & ~to[w]; m != 0; m &= m - 1)
          fn(static_cast<uint32_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(m))));
    };
    // Start pairs: constants with one symbol on both sides.
    for (std::size_t r = 0; r < rb_.size(); ++r) {
      if (rb_.arity(r) != 0 || run_b_[r] == kNone) continue;
      auto lo = std::lower_bound(consts_a_.begin(), consts_a_.end(),
                                 std::make_pair(run_b_[r], uint32_t{0}));
      for (auto it = lo; it != consts_a_.end() && it->first == run_b_[r]; ++it)
        reach(rb_.target[r], ra_.target[it->second]);
    }
    const Adjacency eps_a = Adjacency::build(n, ea_);
    const Adjacency eps_b = Adjacency::build(n, eb_);
    while (!work.empty()) {
      // Plain variables, not a structured binding: the joins below capture them.
      const uint32_t q = work.back().first;
      const uint32_t p = work.back().second;
      work.pop_back();
      for (const uint32_t* e = by_arg_b_.begin(q); e != by_arg_b_.end(q); ++e) {
        const auto [r, k] = rule_pos_[*e];
        const Entry key{run_b_[r], rb_.arity(r), k, p, 0};
        auto lo = std::lower_bound(index_a_.begin(), index_a_.end(), key, entry_less);
        for (auto it = lo; it != index_a_.end() && !entry_less(key, *it); ++it) {
          const uint32_t s = it->rule;
          bool all = true;
          for (uint32_t m = 0; m < rb_.arity(r) && all; ++m)
            all = seen.contains(rb_.args_of(r)[m], ra_.args_of(s)[m]);
          if (all) reach(rb_.target[r], ra_.target[s]);
        }
      }
      for (const uint32_t* x = eps_b.begin(q); x != eps_b.end(q); ++x)
        reach(*x, p);
      for (const uint32_t* x = eps_a.begin(p); x != eps_a.end(p); ++x)
        reach(q, *x);
      if (bits) {
        // (q, p) and (p, c) give (q, c); (c, q) and (q, p) give (c, p). A pair found during the
        // join is itself joined when it is taken from the worklist.
        each_new(&rows[p * words], &rows[q * words], [&](uint32_t c) { reach(q, c); });
        each_new(&cols[q * words], &cols[p * words], [&](uint32_t c) { reach(c, p); });
      } else if (transitive) {
        // Joined with every pair taken from the worklist before it, and with itself.
        out[q].push_back(p);
        in[p].push_back(q);
        for (std::size_t i = 0; i < out[p].size(); ++i)
          reach(q, out[p][i]);
        for (std::size_t i = 0; i < in[q].size(); ++i)
          reach(in[q][i], p);
      }
    }
    return found;
  }

  // The pairs as a set of state pairs.
  Nat_pairs to_pairs(const std::vector<std::pair<uint32_t, uint32_t>>& found) const {
    std::vector<std::pair<uint32_t, uint32_t>> xs = found;
    std::sort(xs.begin(), xs.end()); // numbers follow the state order
    std::vector<Nat_pair> out;
    out.reserve(xs.size());
    for (const auto& [q, p] : xs)
      out.emplace_back(num_.state(q), num_.state(p));
    return Nat_pairs::from_sorted_unique(std::move(out));
  }

private:
  using Adjacency = automata_detail::Adjacency;
  static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
  struct Entry {
    uint32_t run, arity, pos, state, rule;
  };
  static bool entry_less(const Entry& x, const Entry& y) {
    if (x.run != y.run) return x.run < y.run;
    if (x.arity != y.arity) return x.arity < y.arity;
    if (x.pos != y.pos) return x.pos < y.pos;
    return x.state < y.state;
  }

  void build_index() {
    const Compare<Symbol> cf{};
    // Symbol runs of A (its rules are ordered by symbol first); B's rules find their run.
    std::vector<uint32_t> run_first, run_a(ra_.size());
    for (std::size_t r = 0; r < ra_.size(); ++r) {
      if (r == 0 || cf(*ra_.sym[r - 1], *ra_.sym[r]) != Ordera::Eqa)
        run_first.push_back(static_cast<uint32_t>(r));
      run_a[r] = static_cast<uint32_t>(run_first.size() - 1);
    }
    run_b_.assign(rb_.size(), kNone);
    for (std::size_t r = 0; r < rb_.size(); ++r) {
      if (r > 0 && cf(*rb_.sym[r - 1], *rb_.sym[r]) == Ordera::Eqa) {
        run_b_[r] = run_b_[r - 1];
        continue;
      }
      auto it = std::lower_bound(
          run_first.begin(), run_first.end(), rb_.sym[r],
          [&](uint32_t x, const Symbol* f) { return cf(*ra_.sym[x], *f) == Ordera::Lt; });
      if (it != run_first.end() && cf(*ra_.sym[*it], *rb_.sym[r]) == Ordera::Eqa)
        run_b_[r] = static_cast<uint32_t>(it - run_first.begin());
    }
    for (std::size_t r = 0; r < ra_.size(); ++r) {
      const uint32_t n = ra_.arity(r);
      if (n == 0) consts_a_.emplace_back(run_a[r], static_cast<uint32_t>(r));
      for (uint32_t k = 0; k < n; ++k)
        index_a_.push_back(Entry{run_a[r], n, k, ra_.args_of(r)[k], static_cast<uint32_t>(r)});
    }
    std::sort(index_a_.begin(), index_a_.end(), entry_less);
    std::sort(consts_a_.begin(), consts_a_.end());
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    for (std::size_t r = 0; r < rb_.size(); ++r) {
      if (run_b_[r] == kNone) continue;
      for (uint32_t k = 0; k < rb_.arity(r); ++k) {
        edges.emplace_back(rb_.args_of(r)[k], static_cast<uint32_t>(rule_pos_.size()));
        rule_pos_.emplace_back(static_cast<uint32_t>(r), k);
      }
    }
    by_arg_b_ = Adjacency::build(num_.size(), edges);
  }

  State_numbering<Nat> num_;
  automata_detail::Dense_rules<Symbol> ra_, rb_;
  std::vector<std::pair<uint32_t, uint32_t>> ea_, eb_;
  std::vector<uint32_t> run_b_;
  std::vector<Entry> index_a_;
  std::vector<std::pair<uint32_t, uint32_t>> consts_a_; // (run, rule)
  std::vector<std::pair<uint32_t, uint32_t>> rule_pos_; // (rule of B, position)
  Adjacency by_arg_b_;
};

// The pairs of `v` (a visited set) whose first state is m.
template <class Fn>
void visited_from(const Visited<Nat_pair>& v, const Nat& m, const Fn& fn) {
  const auto& xs = v.elements();
  for (auto it = xs.lower_bound(Nat_pair(m, Nat(0))); it != xs.end() && it->first == m; ++it)
    fn(*it);
}

std::vector<Nat_pair> sorted_unique(std::vector<Nat_pair> xs) {
  Nat_pairs::sort_unique(xs);
  return xs;
}

// The states of a relation numbered densely, with its pairs as edges between the numbers.
struct Dense_relation {
  State_numbering<Nat> num;
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  explicit Dense_relation(const Eps& e) {
    std::vector<Nat> states;
    states.reserve(2 * e.size());
    for (const auto& [p, q] : e.elements()) {
      states.push_back(p);
      states.push_back(q);
    }
    num = State_numbering<Nat>(std::move(states));
    edges.reserve(e.size());
    for (const auto& [p, q] : e.elements())
      edges.emplace_back(static_cast<uint32_t>(num.index(p)), static_cast<uint32_t>(num.index(q)));
  }
};

// The strongly connected components of a graph (Tarjan's algorithm with an explicit stack),
// numbered so that every edge between two components goes to a smaller number: sinks first.
std::vector<uint32_t> components(std::size_t n, const automata_detail::Adjacency& adj,
                                 uint32_t& count) {
  constexpr uint32_t unseen = std::numeric_limits<uint32_t>::max();
  std::vector<uint32_t> index(n, unseen), low(n, 0), comp(n, unseen), open;
  std::vector<std::pair<uint32_t, const uint32_t*>> frames; // node, next edge
  uint32_t next = 0;
  count = 0;
  for (uint32_t s = 0; s < n; ++s) {
    if (index[s] != unseen) continue;
    auto enter = [&](uint32_t v) {
      index[v] = low[v] = next++;
      open.push_back(v);
      frames.emplace_back(v, adj.begin(v));
    };
    enter(s);
    while (!frames.empty()) {
      auto& [v, e] = frames.back();
      if (e != adj.end(v)) {
        const uint32_t w = *e++;
        if (index[w] == unseen)
          enter(w); // invalidates v and e; they are read again from the new top
        else if (comp[w] == unseen)
          low[v] = std::min(low[v], index[w]);
        continue;
      }
      const uint32_t done = v;
      frames.pop_back();
      if (!frames.empty()) low[frames.back().first] = std::min(low[frames.back().first], low[done]);
      if (low[done] == index[done]) {
        uint32_t w;
        do {
          w = open.back();
          open.pop_back();
          comp[w] = count;
        } while (w != done);
        ++count;
      }
    }
  }
  return comp;
}

// emit(s, t) for every node t that node s reaches through one or more edges (with `reflexive`,
// zero or more), by s and then t ascending.
template <class Emit>
void each_reached(const automata_detail::Adjacency& adj, bool reflexive, const Emit& emit) {
  const std::size_t n = adj.offsets.empty() ? 0 : adj.offsets.size() - 1;
  std::vector<uint32_t> mark(n, std::numeric_limits<uint32_t>::max()), work, reached;
  for (uint32_t s = 0; s < n; ++s) {
    reached.clear();
    if (reflexive) {
      reached.push_back(s);
      mark[s] = s;
    }
    work.assign(1, s);
    while (!work.empty()) {
      const uint32_t x = work.back();
      work.pop_back();
      for (const uint32_t* y = adj.begin(x); y != adj.end(x); ++y)
        if (mark[*y] != s) {
          mark[*y] = s;
          reached.push_back(*y);
          work.push_back(*y);
        }
    }
    std::sort(reached.begin(), reached.end());
    for (uint32_t t : reached)
      emit(s, t);
  }
}

// Every state reached from each state through the pairs, one or more steps.
Eps transitive_pairs(const Eps& e) {
  if (e.empty()) return e;
  const Dense_relation d(e);
  const std::size_t n = d.num.size();
  std::vector<Nat_pair> out;
  each_reached(automata_detail::Adjacency::build(n, d.edges), false,
               [&](uint32_t s, uint32_t t) { out.emplace_back(d.num.state(s), d.num.state(t)); });
  return Eps::from_sorted_unique(std::move(out));
}

// The transducer with each side's epsilon pairs followed to the end and folded into its rules.
Gtt folded(const Gtt& g) {
  if (g.first.eps.empty() && g.second.eps.empty()) return g;
  return {eps_free_ta(transitive_pairs(g.first.eps), g.first),
          eps_free_ta(transitive_pairs(g.second.eps), g.second)};
}

} // namespace

// ---- Patterns and the root case --------------------------------------------------------------

Ta_rule<Bot_term<>, Symbol> term_to_ta_rule(const Bot_term<>& p) {
  if (p.is_bot()) fatal("function term_to_ta_rule");
  return TA_rule(p.sym(), p.args(), p);
}

Ta<Bot_term<>, Symbol> pattern_automaton(const Signature& sig, const std::vector<Term<>>& terms) {
  using B = Bot_term<>;
  // Every subterm pattern but Bot, walked with an explicit stack.
  std::vector<B> pats;
  std::vector<B> stack;
  for (const Term<>& t : terms)
    stack.push_back(term_to_bot_term(t));
  while (!stack.empty()) {
    B p = std::move(stack.back());
    stack.pop_back();
    if (p.is_bot()) continue;
    for (const B& a : p.args())
      stack.push_back(a);
    pats.push_back(std::move(p));
  }
  std::vector<Ta_rule<B, Symbol>> rules;
  const FSet<B> distinct = FSet<B>::from_list(std::move(pats));
  for (const B& p : distinct.elements())
    rules.push_back(term_to_ta_rule(p));
  for (const auto& [f, n] : sig.elements())
    rules.push_back(TA_rule(f, std::vector<B>(n.to_size(), Bot()), Bot()));
  return TA(FSet<Ta_rule<B, Symbol>>::from_list(std::move(rules)), FSet<std::pair<B, B>>());
}

// The states are numbered as the joint relabelling of Inl-tagged left patterns and Inr-tagged
// right patterns would number them: left patterns first, each side in pattern order. The
// patterns are interned (one number per distinct pattern, order by labels), so no pattern is
// compared deeply; the rules are those of the two pattern automata.
Gtt root_step_gtt(const Signature& sig, const FSet<Trs_rule>& rules) {
  stats::Scope scope("root_step_gtt");
  using Pid = Pattern_dag::Id;
  Pattern_dag dag;
  constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
  // One side: its patterns' numbers (in pattern order, Bot first when it is a state), and the
  // root pattern of each rule's side.
  struct Side {
    std::vector<Pid> states;
    std::unordered_map<Pid, std::size_t> number;
    std::vector<Pid> roots;
    std::size_t of(Pid p) const {
      auto it = number.find(p);
      return it == number.end() ? none : it->second;
    }
  };
  auto side = [&](bool left) {
    Side sd;
    std::vector<Pid> pos;
    for (const auto& r : rules.elements())
      sd.roots.push_back(dag.of_term(left ? r.first : r.second, &pos));
    std::sort(pos.begin(), pos.end());
    pos.erase(std::unique(pos.begin(), pos.end()), pos.end());
    bool has_bot = !sig.empty();
    for (Pid p : pos)
      for (Pid a : dag.args(p))
        has_bot = has_bot || a == Pattern_dag::bot();
    sd.states = pos;
    if (has_bot) sd.states.push_back(Pattern_dag::bot());
    return sd;
  };
  Side l = side(true), r = side(false);
  for (Side* sd : {&l, &r}) {
    dag.sort_by_order(sd->states);
    for (std::size_t i = 0; i < sd->states.size(); ++i)
      sd->number.emplace(sd->states[i], i);
  }
  const std::size_t off = l.states.size();
  // Root pairs: left pattern number -> right pattern numbers (shifted).
  std::vector<std::vector<std::size_t>> root_targets(off);
  {
    std::size_t k = 0;
    for (auto it = rules.elements().begin(); it != rules.elements().end(); ++it, ++k) {
      const std::size_t i = l.of(l.roots[k]);
      const std::size_t j = r.of(r.roots[k]);
      if (i != none && j != none) root_targets[i].push_back(off + j);
    }
  }
  // The rules of a side's pattern automaton: f(arguments) -> p for each pattern p, and
  // f(Bot, ..., Bot) -> Bot for each symbol of the signature.
  auto pattern_rules = [&](const Side& sd, std::size_t shift, const auto& emit) {
    std::vector<Nat> args;
    for (Pid p : sd.states) {
      if (p == Pattern_dag::bot()) continue;
      args.clear();
      for (Pid a : dag.args(p))
        args.emplace_back(shift + sd.of(a));
      emit(dag.sym(p), args, sd.of(p));
    }
    const std::size_t bot = sd.of(Pattern_dag::bot());
    if (bot == none) return;
    for (const auto& [f, n] : sig.elements())
      emit(f, std::vector<Nat>(n.to_size(), Nat(shift + bot)), bot);
  };
  std::vector<Rule> ra, rb;
  pattern_rules(l, 0, [&](const Symbol& f, const std::vector<Nat>& args, std::size_t t) {
    for (std::size_t u : root_targets[t])
      ra.push_back(TA_rule(f, args, Nat(u)));
    ra.push_back(TA_rule(f, args, Nat(t)));
  });
  pattern_rules(r, off, [&](const Symbol& f, const std::vector<Nat>& args, std::size_t t) {
    rb.push_back(TA_rule(f, args, Nat(off + t)));
  });
  Gtt out{TA(FSet<Rule>::from_list(std::move(ra)), Eps()),
          TA(FSet<Rule>::from_list(std::move(rb)), Eps())};
  scope.size(off + r.states.size(), out.first.rules.size() + out.second.rules.size());
  return out;
}

Gtt gtt_inverse(const Gtt& g) { return {g.second, g.first}; }

Gtt gtt_union(const Gtt& g1, const Gtt& g2) {
  const Nat off = state_bound({&g1.first, &g1.second});
  const Auto a2 = shift_states(g2.first, off);
  const Auto b2 = shift_states(g2.second, off);
  return map_gtt_states(TA(sup_set(g1.first.rules, a2.rules), sup_set(g1.first.eps, a2.eps)),
                        TA(sup_set(g1.second.rules, b2.rules), sup_set(g1.second.eps, b2.eps)));
}

// ---- Closures ---------------------------------------------------------------------------------

Nat_pairs gtt_interface_pairs(const Gtt& g) {
  return reachable_state_pairs(g.second.rules, g.second.eps, g.first.rules, g.first.eps);
}

std::vector<Nat_pair> anchored_closure_step(const Nat_pairs& s0, const Nat_pair& x,
                                            const Visited<Nat_pair>& visited) {
  const Nat& a = x.first; // named, not bound: clang before 16 cannot capture a binding
  const Nat& b = x.second;
  std::vector<Nat_pair> out;
  for (const auto& [b1, m] : s0.elements()) {
    if (b1 == b) {
      visited_from(visited, m, [&](const Nat_pair& mc) { out.emplace_back(a, mc.second); });
      if (m == a) out.emplace_back(a, b);
    }
  }
  auto join_left = [&](const Nat& c, const Nat& m) {
    if (s0.contains(Nat_pair(m, a))) out.emplace_back(c, b);
  };
  for (const auto& [c, m] : visited.elements())
    join_left(c, m);
  join_left(a, b);
  return sorted_unique(std::move(out));
}

Nat_pairs anchored_closure_pairs(const Gtt& g) {
  const FSet<Nat> common = inf_set(ta_states(g.first), ta_states(g.second));
  const Nat_pairs s0 = gtt_interface_pairs(g);
  // S is the reflexive-transitive closure, on the common states, of the interface pairs between
  // two common states: joining (a, b), (b, m) and (m, c) never leaves the common states.
  const auto& cs = common.elements();
  auto pos = [&](const Nat& q) {
    const std::size_t i = FSet<Nat>::lower_bound(cs, q);
    return i < cs.size() && cs[i] == q ? i : cs.size();
  };
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  for (const auto& [b, m] : s0.elements()) {
    const std::size_t i = pos(b), j = pos(m);
    if (i != cs.size() && j != cs.size())
      edges.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
  }
  std::vector<Nat_pair> out;
  each_reached(automata_detail::Adjacency::build(cs.size(), edges), true,
               [&](uint32_t s, uint32_t t) { out.emplace_back(cs[s], cs[t]); });
  return Nat_pairs::from_sorted_unique(std::move(out));
}

std::vector<Nat_pair> gtt_closure_step(const Gtt& g, const Nat_pair& x,
                                       const Visited<Nat_pair>& visited) {
  std::vector<Nat_pair> out =
      match_rules(g.second.rules, g.second.eps, g.first.rules, g.first.eps, x, visited);
  std::vector<Nat_pair> joins;
  const Nat& x0 = x.first; // named, not bound: clang before 16 cannot capture a binding
  const Nat& x1 = x.second;
  visited_from(visited, x1, [&](const Nat_pair& e) { joins.emplace_back(x0, e.second); });
  if (x0 == x1) joins.emplace_back(x0, x1);
  for (const auto& [c, m] : visited.elements())
    if (m == x0) joins.emplace_back(c, x1);
  joins = sorted_unique(std::move(joins));
  out.insert(out.end(), joins.begin(), joins.end());
  return out;
}

Nat_pairs gtt_closure_pairs(const Gtt& g) {
  Interface_search search(g.first, g.second);
  return search.to_pairs(search.run(true));
}

Gtt gtt_anchored_trancl(const Gtt& g) {
  stats::Scope scope("gtt_anchored_trancl");
  const auto& [a, b] = g;
  const Nat_pairs s = anchored_closure_pairs(g);
  // Inl a is a, Inr b is off + b: the joint relabelling then numbers as over the tagged states.
  const Nat off = state_bound({&a, &b});
  std::vector<Nat_pair> e(a.eps.begin(), a.eps.end());
  for (const auto& [p, q] : s.elements())
    e.emplace_back(p, q + off);
  const Auto a1 = eps_free_ta(Eps::from_list(std::move(e)), a);
  return map_gtt_states(a1, shift_states(b, off));
}

Gtt gtt_trancl(const Gtt& g) {
  stats::Scope scope("gtt_trancl");
  const auto& [a, b] = g;
  const Nat_pairs d = gtt_closure_pairs(g);
  return {eps_free_ta(sup_set(a.eps, d), a), eps_free_ta(sup_set(b.eps, inverse_pairs(d)), b)};
}

// ---- Compositions -----------------------------------------------------------------------------

Gtt gtt_anchored_comp(const Gtt& g1, const Gtt& g2) {
  stats::Scope scope("gtt_anchored_comp");
  const auto& [a1, b1] = g1;
  const Nat off = state_bound({&a1, &b1});
  const Auto a2 = shift_states(g2.first, off);
  const Auto b2 = shift_states(g2.second, off);
  const FSet<Nat> q1 = inf_set(ta_states(a1), ta_states(b1));
  const FSet<Nat> q2 = inf_set(ta_states(a2), ta_states(b2));
  std::vector<Nat_pair> e(a1.eps.begin(), a1.eps.end());
  for (const auto& pq : reachable_state_pairs(b1.rules, b1.eps, a2.rules, a2.eps))
    if (q1.contains(pq.first) && q2.contains(pq.second)) e.push_back(pq);
  return map_gtt_states(eps_free_ta(Eps::from_list(std::move(e)), a1), b2);
}

namespace {

// The two sides of GComp with their epsilon pairs still apart from the rules: the rules of both
// transducers (the second's states after the first's), the epsilon pairs of both, and the pairs
// (q, p) of a state of B1 and a state of A2 that some term reaches (inverted on the B side).
std::pair<Auto, Auto> comp_sides(const Gtt& g1, const Gtt& g2) {
  const auto& [a1, b1] = g1;
  const Nat off = state_bound({&a1, &b1});
  const Auto a2 = shift_states(g2.first, off);
  const Auto b2 = shift_states(g2.second, off);
  const Nat_pairs d = reachable_state_pairs(b1.rules, b1.eps, a2.rules, a2.eps);
  return {TA(sup_set(a1.rules, a2.rules), sup_set(sup_set(a1.eps, a2.eps), d)),
          TA(sup_set(b1.rules, b2.rules), sup_set(sup_set(b1.eps, b2.eps), inverse_pairs(d)))};
}

} // namespace

Gtt gtt_comp(const Gtt& g1, const Gtt& g2) {
  stats::Scope scope("gtt_comp");
  const auto [a, b] = comp_sides(g1, g2);
  return map_gtt_states(eps_free_ta(a.eps, a), eps_free_ta(b.eps, b));
}

// ---- Epsilon-keeping closure and composition ------------------------------------------------

// Within a component every state reaches every other, so a cycle through its members generates
// them; between components only the edges of the condensation that no longer path implies are
// needed. Components are processed sinks first, each with the set of components it reaches as a
// bit row: a successor is kept when no successor taken before it (in an order where a component
// comes before those it reaches) reaches it.
namespace {
// The most components whose reachability rows (one bit per pair, 32 MB here) are built.
constexpr uint32_t kReducedComponents = uint32_t{1} << 14;
} // namespace

Nat_pairs eps_generators(const Nat_pairs& e) {
  if (e.empty()) return e;
  const Dense_relation d(e);
  const std::size_t n = d.num.size();
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  edges.reserve(d.edges.size());
  for (const auto& [p, q] : d.edges)
    if (p != q) edges.push_back({p, q});
  const auto adj = automata_detail::Adjacency::build(n, edges);
  uint32_t count = 0;
  const std::vector<uint32_t> comp = components(n, adj, count);
  std::vector<std::vector<uint32_t>> members(count);
  for (uint32_t v = 0; v < n; ++v)
    members[comp[v]].push_back(v);
  std::vector<Nat_pair> out;
  for (const auto& ms : members)
    if (ms.size() > 1)
      for (std::size_t i = 0; i < ms.size(); ++i)
        out.emplace_back(d.num.state(ms[i]), d.num.state(ms[(i + 1) % ms.size()]));
  std::vector<std::pair<uint32_t, uint32_t>> cedges; // (component, successor component)
  for (const auto& [p, q] : edges)
    if (comp[p] != comp[q]) cedges.emplace_back(comp[p], comp[q]);
  std::sort(cedges.begin(), cedges.end());
  cedges.erase(std::unique(cedges.begin(), cedges.end()), cedges.end());
  // The rows take count^2 bits: past a limit every edge of the condensation is kept (the same
  // closure, only fewer pairs saved) rather than spend quadratic memory on the reduction.
  if (count > kReducedComponents) {
    for (const auto& [c, t] : cedges)
      out.emplace_back(d.num.state(members[c].front()), d.num.state(members[t].front()));
    return Nat_pairs::from_list(std::move(out));
  }
  const std::size_t words = (count + 63) / 64;
  std::vector<uint64_t> reach(static_cast<std::size_t>(count) * words, 0), cover(words);
  auto row = [&](uint32_t c) { return reach.data() + static_cast<std::size_t>(c) * words; };
  auto has = [](const uint64_t* r, uint32_t c) { return (r[c / 64] >> (c % 64)) & 1u; };
  std::size_t at = 0;
  std::vector<uint32_t> succ;
  for (uint32_t c = 0; c < count; ++c) {
    succ.clear();
    while (at < cedges.size() && cedges[at].first == c)
      succ.push_back(cedges[at++].second);
    // Successors have smaller numbers; the largest cannot be reached from the others.
    std::fill(cover.begin(), cover.end(), 0);
    uint64_t* rc = row(c);
    rc[c / 64] |= uint64_t{1} << (c % 64);
    for (auto it = succ.rbegin(); it != succ.rend(); ++it) {
      if (has(cover.data(), *it)) continue;
      out.emplace_back(d.num.state(members[c].front()), d.num.state(members[*it].front()));
      const uint64_t* rs = row(*it);
      for (std::size_t w = 0; w < words; ++w) {
        cover[w] |= rs[w];
        rc[w] |= rs[w];
      }
    }
  }
  return Nat_pairs::from_list(std::move(out));
}

Gtt gtt_trancl_compact(const Gtt& g) {
  stats::Scope scope("gtt_trancl_compact");
  const auto& [a, b] = g;
  const Nat_pairs d = gtt_closure_pairs(g);
  return {TA(a.rules, eps_generators(sup_set(a.eps, d))),
          TA(b.rules, eps_generators(sup_set(b.eps, inverse_pairs(d))))};
}

Gtt gtt_comp_compact(const Gtt& g1, const Gtt& g2) {
  stats::Scope scope("gtt_comp_compact");
  const auto [a, b] = comp_sides(g1, g2);
  return map_gtt_states(TA(a.rules, eps_generators(a.eps)), TA(b.rules, eps_generators(b.eps)));
}

// ---- The dispatch -----------------------------------------------------------------------------

namespace {

// Evaluated bottom-up with an explicit stack, each shared subexpression once. The first operand
// of a binary case is built first; when it is absent, the second is not built. `compact`: the
// closure and the composition keep their epsilon pairs as generators, and the anchored cases,
// which fold epsilon pairs one step, get their operands folded first.
std::optional<Gtt> build_gtt(const Signature& sig, const Rule_sets& rs, const Gtt_rel& g,
                             bool compact) {
  std::unordered_map<const void*, std::optional<Gtt>> done;
  struct Frame {
    Gtt_rel e;
    int stage;
  };
  std::vector<Frame> stack{Frame{g, 0}};
  auto result = [&done](const Gtt_rel& e) -> const std::optional<Gtt>& {
    return done.at(e.ptr().get());
  };
  auto known = [&done](const Gtt_rel& e) { return done.count(e.ptr().get()) != 0; };
  while (!stack.empty()) {
    Frame& f = stack.back();
    const Gtt_rel e = f.e;
    const void* key = e.ptr().get();
    if (f.stage == 0 && known(e)) {
      stack.pop_back();
      continue;
    }
    std::optional<Gtt> out;
    switch (e.alt()) {
    case Gtt_alt::ARoot: {
      const auto rules = gtt_index_lookup(rs, e.refs());
      if (rules) out = root_step_gtt(sig, *rules);
      break;
    }
    case Gtt_alt::GInv:
    case Gtt_alt::ATrancl:
    case Gtt_alt::GTrancl: {
      if (f.stage == 0) {
        f.stage = 1;
        if (!known(e.arg())) {
          stack.push_back(Frame{e.arg(), 0});
          continue;
        }
      }
      const std::optional<Gtt>& x = result(e.arg());
      if (x) {
        if (e.alt() == Gtt_alt::GInv)
          out = gtt_inverse(*x);
        else if (e.alt() == Gtt_alt::ATrancl)
          out = gtt_anchored_trancl(compact ? folded(*x) : *x);
        else
          out = compact ? gtt_trancl_compact(*x) : gtt_trancl(*x);
      }
      break;
    }
    case Gtt_alt::AUnion:
    case Gtt_alt::AComp:
    case Gtt_alt::GComp: {
      if (f.stage == 0) {
        f.stage = 1;
        if (!known(e.left())) {
          stack.push_back(Frame{e.left(), 0});
          continue;
        }
      }
      if (f.stage == 1) {
        f.stage = 2;
        if (result(e.left()) && !known(e.right())) {
          stack.push_back(Frame{e.right(), 0});
          continue;
        }
      }
      const std::optional<Gtt>& x = result(e.left());
      if (!x) break;
      const std::optional<Gtt>& y = result(e.right());
      if (!y) break;
      if (e.alt() == Gtt_alt::AUnion)
        out = gtt_union(*x, *y);
      else if (e.alt() == Gtt_alt::AComp)
        out = compact ? gtt_anchored_comp(folded(*x), folded(*y)) : gtt_anchored_comp(*x, *y);
      else
        out = compact ? gtt_comp_compact(*x, *y) : gtt_comp(*x, *y);
      break;
    }
    }
    done.emplace(key, std::move(out));
    stack.pop_back();
  }
  return done.at(g.ptr().get());
}

} // namespace

std::optional<Gtt> build_gtt_pair(const Signature& sig, const Rule_sets& rs, const Gtt_rel& g) {
  return build_gtt(sig, rs, g, false);
}

std::optional<Gtt> build_gtt_pair_compact(const Signature& sig, const Rule_sets& rs,
                                          const Gtt_rel& g) {
  return build_gtt(sig, rs, g, true);
}

} // namespace quorlin::zep
