// Ground tree transducers: the root case from the rules' patterns, inverse, union, the
// compositions, and the evaluation of a GTT expression.
#include "checker/relations/gtt.hpp"

#include "base/fatal.hpp"
#include "base/stats.hpp"
#include "checker/automata/bot_term.hpp"
#include "checker/automata/eps_free.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/automata/state_pairs.hpp"
#include "checker/relations/gtt_detail.hpp"
#include "checker/relations/gtt_lookup.hpp"
#include "checker/relations/gtt_memo.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace gtt_detail {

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
  // The pairs come ordered by first state: placed by second state, stably, the swapped pairs are
  // in order. When the states are words below a bound proportional to the pairs (as closures
  // number them), one counting pass does it; the general sort took a fifth of a closure of
  // 500,000 pairs.
  const std::uint64_t bound = 4 * static_cast<std::uint64_t>(d.size()) + 1024;
  bool direct = true;
  for (const auto& [p, q] : d.elements()) {
    const std::optional<std::uint64_t> w = q.to_u64();
    if (!w || *w >= bound) {
      direct = false;
      break;
    }
  }
  if (!direct) {
    for (const auto& [p, q] : d.elements())
      out.emplace_back(q, p);
    return Eps::from_list(std::move(out));
  }
  std::vector<std::uint32_t> start(bound + 1, 0);
  for (const auto& pq : d.elements())
    ++start[*pq.second.to_u64() + 1];
  for (std::size_t i = 1; i < start.size(); ++i)
    start[i] += start[i - 1];
  std::vector<const Nat_pair*> placed(d.size());
  for (const auto& pq : d.elements())
    placed[start[*pq.second.to_u64()]++] = &pq;
  for (const Nat_pair* pq : placed)
    out.emplace_back(pq->second, pq->first);
  return Eps::from_sorted_unique(std::move(out));
}

Dense_relation::Dense_relation(const Eps& e) {
  std::vector<Nat> states;
  states.reserve(2 * e.size());
  for (const auto& [p, q] : e.elements()) {
    states.push_back(p);
    states.push_back(q);
  }
  num = State_numbering<Nat>(std::move(states));
  edges.reserve(e.size());
  for (const auto& [p, q] : e.elements())
    edges.emplace_back(static_cast<std::uint32_t>(num.index(p)),
                       static_cast<std::uint32_t>(num.index(q)));
}

std::pair<Auto, Auto> comp_sides(const Gtt& g1, const Gtt& g2) {
  const auto& [a1, b1] = g1;
  const Nat off = state_bound({&a1, &b1});
  const Auto a2 = shift_states(g2.first, off);
  const Auto b2 = shift_states(g2.second, off);
  const Nat_pairs d = reachable_state_pairs(b1.rules, b1.eps, a2.rules, a2.eps);
  return {TA(sup_set(a1.rules, a2.rules), sup_set(sup_set(a1.eps, a2.eps), d)),
          TA(sup_set(b1.rules, b2.rules), sup_set(sup_set(b1.eps, b2.eps), inverse_pairs(d)))};
}

} // namespace gtt_detail

using namespace gtt_detail;

// ---- Patterns and the root case --------------------------------------------------------------

// The states are numbered as the joint relabelling of Inl-tagged left patterns and Inr-tagged
// right patterns would number them: left patterns first, each side in pattern order. The
// patterns are interned (one number per distinct pattern, order by labels), so no pattern is
// compared deeply; the rules are those of the two pattern automata.
Gtt root_step_gtt(const Signature& sig, const FSet<Trs_rule>& rules) {
  stats::Scope scope("relations.root_step_gtt");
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
  for (std::size_t k = 0; k < l.roots.size(); ++k) {
    const std::size_t i = l.of(l.roots[k]);
    const std::size_t j = r.of(r.roots[k]);
    if (i != none && j != none) root_targets[i].push_back(off + j);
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

// ---- Compositions -----------------------------------------------------------------------------

Gtt gtt_anchored_comp(const Gtt& g1, const Gtt& g2) {
  stats::Scope scope("relations.gtt_anchored_comp");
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

Gtt gtt_comp(const Gtt& g1, const Gtt& g2) {
  stats::Scope scope("relations.gtt_comp");
  const auto [a, b] = comp_sides(g1, g2);
  return map_gtt_states(eps_free_ta(a.eps, a), eps_free_ta(b.eps, b));
}

// ---- The dispatch -----------------------------------------------------------------------------

namespace {

// Evaluated bottom-up with an explicit stack, each shared subexpression once. The first operand
// of a binary case is built first; when it is absent, the second is not built. `keep_eps`: the
// closure and the composition keep their epsilon pairs as generators, and the anchored cases,
// which fold epsilon pairs one step, get their operands folded first.
std::optional<Gtt> build_gtt(const Signature& sig, const Rule_sets& rs, const Gtt_rel& g,
                             bool keep_eps) {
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
  Gtt_memo_scope* memo = Gtt_memo_scope::active(sig, rs);
  // The root case is the same in both modes.
  auto memo_key = [keep_eps](const Gtt_rel& e) {
    return Gtt_memo_scope::Key{e, keep_eps && e.alt() != Gtt_alt::ARoot};
  };
  while (!stack.empty()) {
    Frame& f = stack.back();
    const Gtt_rel e = f.e;
    const void* key = e.ptr().get();
    if (f.stage == 0 && known(e)) {
      stack.pop_back();
      continue;
    }
    if (f.stage == 0 && memo)
      if (auto it = memo->built.find(memo_key(e)); it != memo->built.end()) {
        done.emplace(key, it->second);
        stack.pop_back();
        continue;
      }
    // The operands in order, each built once the one before it has a result.
    const bool unary =
        e.alt() == Gtt_alt::GInv || e.alt() == Gtt_alt::ATrancl || e.alt() == Gtt_alt::GTrancl;
    std::vector<Gtt_rel> ops;
    if (unary)
      ops = {e.arg()};
    else if (e.alt() != Gtt_alt::ARoot)
      ops = {e.left(), e.right()};
    bool pushed = false;
    for (; !pushed && f.stage < static_cast<int>(ops.size()); ++f.stage) {
      if (f.stage > 0 && !result(ops[f.stage - 1])) break;
      if (!known(ops[f.stage])) pushed = true;
    }
    if (pushed) {
      stack.push_back(Frame{ops[f.stage - 1], 0}); // `f` may move
      continue;
    }
    std::optional<Gtt> out;
    bool present = true;
    for (const Gtt_rel& o : ops)
      present = present && result(o).has_value();
    if (e.alt() == Gtt_alt::ARoot) {
      if (const auto rules = gtt_index_lookup(rs, e.refs())) out = root_step_gtt(sig, *rules);
    } else if (present && unary) {
      const Gtt& x = *result(ops[0]);
      if (e.alt() == Gtt_alt::GInv)
        out = gtt_inverse(x);
      else if (e.alt() == Gtt_alt::ATrancl)
        out = gtt_anchored_trancl(keep_eps ? folded(x) : x);
      else
        out = keep_eps ? gtt_trancl_eps(x) : gtt_trancl(x);
    } else if (present) {
      const Gtt& x = *result(ops[0]);
      const Gtt& y = *result(ops[1]);
      if (e.alt() == Gtt_alt::AUnion)
        out = gtt_union(x, y);
      else if (e.alt() == Gtt_alt::AComp)
        out = keep_eps ? gtt_anchored_comp(folded(x), folded(y)) : gtt_anchored_comp(x, y);
      else
        out = keep_eps ? gtt_comp_eps(x, y) : gtt_comp(x, y);
    }
    if (memo) memo->built.emplace(memo_key(e), out);
    done.emplace(key, std::move(out));
    stack.pop_back();
  }
  return done.at(g.ptr().get());
}

} // namespace

std::optional<Gtt> build_gtt_pair(const Signature& sig, const Rule_sets& rs, const Gtt_rel& g) {
  return build_gtt(sig, rs, g, false);
}

std::optional<Gtt> build_gtt_pair_eps(const Signature& sig, const Rule_sets& rs, const Gtt_rel& g) {
  return build_gtt(sig, rs, g, true);
}

} // namespace quorlin::zep