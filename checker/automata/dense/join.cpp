// The join: a pair search over the two operands' rules, matched on the symbols of their shared
// tracks. Top-down from the final pairs first (only pairs a final pair is reached from are
// entered, with their candidate rule pairs), then bottom-up over the candidates.
#include "checker/automata/dense/join.hpp"

#include "base/stats.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/tracks.hpp"
#include "checker/automata/dense/trim.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace quorlin::zep::dense {

namespace {

// The rules of an automaton by target, each with the number of its symbol restricted to the
// shared tracks, sorted by that number within a target.
struct Keyed_rules {
  Lists by_target;
  std::vector<std::uint32_t> key;

  Keyed_rules(const Dense_ta& a, const std::vector<std::uint32_t>& shared, Vec_ids& keys) {
    key.resize(a.rule_count());
    std::vector<std::uint32_t> k(shared.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> kv;
    kv.reserve(a.rule_count());
    for (std::size_t r = 0; r < a.rule_count(); ++r) {
      for (std::size_t i = 0; i < shared.size(); ++i)
        k[i] = a.sym(r)[shared[i]];
      // Most rules repeat a key already seen: look it up before interning a copy.
      const std::uint32_t seen = keys.find(k);
      key[r] = seen != kNone ? seen : keys.intern(k);
      kv.emplace_back(key[r], static_cast<std::uint32_t>(r));
    }
    // Two stable bucket passes, by key and then by target, leave every target's rules sorted
    // by key.
    const Lists by_key = Lists::of_edges(keys.size(), kv);
    kv.clear();
    for (std::uint32_t r : by_key.items)
      kv.emplace_back(a.targets[r], r);
    by_target = Lists::of_edges(a.states, kv);
  }
};

// The join of operands without shared tracks, built directly: every pair of rules is a rule (the
// symbols rule none out), and below the leaves of one side the other runs alone. States: (p, q)
// as p * |B| + q, then A's states alone, then B's. Both operands are trimmed first (linear in
// them, where the output is their product); the result is not trimmed. Nothing when the states
// would not fit the state numbers.
std::optional<Dense_ta> disjoint_product(const Dense_ta& a0, const std::vector<std::uint32_t>& pa,
                                         const Dense_ta& b0, const std::vector<std::uint32_t>& pb,
                                         std::uint32_t nu) {
  const Dense_ta a = trim(a0), b = trim(b0);
  const std::uint64_t states = std::uint64_t{a.states} * b.states + a.states + b.states;
  if (states >= kNone) return std::nullopt;
  Dense_ta out(a.table, nu);
  out.states = static_cast<std::uint32_t>(states);
  const std::uint32_t a_alone = a.states * b.states, b_alone = a_alone + a.states;
  charge_work(a.rule_count() * b.rule_count());
  out.targets.reserve(a.rule_count() * b.rule_count() + a.rule_count() + b.rule_count());
  out.syms.reserve(out.targets.capacity() * nu);
  std::vector<std::uint32_t> sym(nu, 0), as;
  auto alone = [&](const Dense_ta& x, const std::vector<std::uint32_t>& px, std::uint32_t base) {
    std::fill(sym.begin(), sym.end(), 0);
    for (std::size_t r = 0; r < x.rule_count(); ++r) {
      for (std::size_t i = 0; i < px.size(); ++i)
        sym[px[i]] = x.sym(r)[i];
      as.clear();
      for (std::size_t i = 0; i < x.arity(r); ++i)
        as.push_back(base + x.args_of(r)[i]);
      out.add_rule(sym.data(), as.data(), as.size(), base + x.targets[r]);
    }
  };
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    for (std::size_t i = 0; i < pa.size(); ++i)
      sym[pa[i]] = a.sym(r)[i];
    const std::size_t na = a.arity(r);
    const std::uint32_t* xa = a.args_of(r);
    for (std::size_t s = 0; s < b.rule_count(); ++s) {
      for (std::size_t i = 0; i < pb.size(); ++i)
        sym[pb[i]] = b.sym(s)[i];
      const std::size_t nb = b.arity(s);
      const std::uint32_t* xb = b.args_of(s);
      as.clear();
      for (std::size_t i = 0; i < std::max(na, nb); ++i)
        as.push_back(i < na && i < nb ? xa[i] * b.states + xb[i]
                     : i < na         ? a_alone + xa[i]
                                      : b_alone + xb[i]);
      out.add_rule(sym.data(), as.data(), as.size(), a.targets[r] * b.states + b.targets[s]);
    }
  }
  alone(a, pa, a_alone);
  alone(b, pb, b_alone);
  for (std::uint32_t fa : a.finals)
    for (std::uint32_t fb : b.finals)
      out.finals.push_back(fa * b.states + fb);
  return out;
}

// A candidate rule pair of the join: A's rule or kNone, B's rule or kNone, the target pair.
struct Candidate {
  std::uint32_t ra, rb, target;
};

// The pairs (x + 1 or 0 for absent, y + 1 or 0) met top-down and the candidates into them.
struct Join_pairs {
  Pair_ids pairs;
  std::vector<Candidate> cands;
};

// Calls each(x, y) for the child pairs of a candidate, in argument order.
template <class Each>
void children(const Dense_ta& a, const Dense_ta& b, const Candidate& c, const Each& each) {
  const std::size_t na = c.ra == kNone ? 0 : a.arity(c.ra);
  const std::size_t nb = c.rb == kNone ? 0 : b.arity(c.rb);
  for (std::size_t i = 0; i < std::max(na, nb); ++i)
    each(i < na ? a.args_of(c.ra)[i] + 1 : 0, i < nb ? b.args_of(c.rb)[i] + 1 : 0);
}

// Top-down: the pairs from which a final pair is reached, with their candidate rule pairs.
Join_pairs co_reachable_pairs(const Dense_ta& a, const Keyed_rules& ka, const Dense_ta& b,
                              const Keyed_rules& kb, std::uint32_t absent_key) {
  Join_pairs found;
  Pair_ids& pairs = found.pairs;
  std::vector<Candidate>& cands = found.cands;
  std::vector<std::uint32_t> work;
  auto mark = [&](std::uint32_t x, std::uint32_t y) {
    // Most pairs are met again: look them up before inserting.
    if (const std::uint32_t seen = pairs.find(x, y); seen != kNone) return seen;
    auto [id, fresh] = pairs.insert(x, y);
    if (fresh) work.push_back(id);
    return id;
  };
  for (std::uint32_t fa : a.finals)
    for (std::uint32_t fb : b.finals)
      mark(fa + 1, fb + 1);
  while (!work.empty()) {
    const std::uint32_t id = work.back();
    work.pop_back();
    const auto [x, y] = pairs.pair(id);
    const std::size_t first = cands.size();
    if (x == 0) {
      for (const std::uint32_t* r = kb.by_target.first(y - 1); r != kb.by_target.last(y - 1); ++r)
        if (kb.key[*r] == absent_key) cands.push_back({kNone, *r, id});
    } else if (y == 0) {
      for (const std::uint32_t* r = ka.by_target.first(x - 1); r != ka.by_target.last(x - 1); ++r)
        if (ka.key[*r] == absent_key) cands.push_back({*r, kNone, id});
    } else {
      // Merge the two target lists, both sorted by shared key; a side behind skips ahead by
      // binary search (one operand's list may be hundreds of times longer than the other's).
      const std::uint32_t *i = ka.by_target.first(x - 1), *ie = ka.by_target.last(x - 1);
      const std::uint32_t *j = kb.by_target.first(y - 1), *je = kb.by_target.last(y - 1);
      while (i != ie && j != je) {
        if (ka.key[*i] < kb.key[*j]) {
          i = std::lower_bound(i, ie, kb.key[*j],
                               [&](std::uint32_t r, std::uint32_t k) { return ka.key[r] < k; });
        } else if (kb.key[*j] < ka.key[*i]) {
          j = std::lower_bound(j, je, ka.key[*i],
                               [&](std::uint32_t r, std::uint32_t k) { return kb.key[r] < k; });
        } else {
          const std::uint32_t k = ka.key[*i];
          const std::uint32_t* j0 = j;
          for (; i != ie && ka.key[*i] == k; ++i)
            for (j = j0; j != je && kb.key[*j] == k; ++j)
              cands.push_back({*i, *j, id});
        }
      }
    }
    charge_work(cands.size() - first);
    for (std::size_t c = first; c < cands.size(); ++c)
      children(a, b, cands[c], [&](std::uint32_t cx, std::uint32_t cy) { mark(cx, cy); });
  }
  stats::intermediate("automata.join", pairs.size(), cands.size());

  return found;
}

// Bottom-up over the candidates: the rules of the reached pairs, trimmed.
Dense_ta reached_join(const Dense_ta& a, const std::vector<std::uint32_t>& pa, const Dense_ta& b,
                      const std::vector<std::uint32_t>& pb, std::uint32_t nu, const Join_pairs& j) {
  const Pair_ids& pairs = j.pairs;
  const std::vector<Candidate>& cands = j.cands;
  std::vector<std::uint32_t> work;
  // A counter of unreached child pairs per candidate.
  std::vector<std::uint32_t> missing(cands.size(), 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> uses;
  std::vector<char> reached(pairs.size(), 0);
  for (std::size_t c = 0; c < cands.size(); ++c) {
    children(a, b, cands[c], [&](std::uint32_t cx, std::uint32_t cy) {
      ++missing[c];
      uses.emplace_back(pairs.find(cx, cy), static_cast<std::uint32_t>(c));
    });
    if (missing[c] == 0 && !reached[cands[c].target]) {
      reached[cands[c].target] = 1;
      work.push_back(cands[c].target);
    }
  }
  const Lists by_child = Lists::of_edges(pairs.size(), uses);
  while (!work.empty()) {
    const std::uint32_t q = work.back();
    work.pop_back();
    for (const std::uint32_t* c = by_child.first(q); c != by_child.last(q); ++c)
      if (--missing[*c] == 0 && !reached[cands[*c].target]) {
        reached[cands[*c].target] = 1;
        work.push_back(cands[*c].target);
      }
  }

  Dense_ta out(a.table, nu);
  out.states = static_cast<std::uint32_t>(pairs.size());
  std::vector<std::uint32_t> sym(nu), args;
  for (const Candidate& c : cands) {
    if (missing[&c - cands.data()] != 0) continue;
    std::fill(sym.begin(), sym.end(), 0);
    if (c.rb != kNone)
      for (std::size_t i = 0; i < pb.size(); ++i)
        sym[pb[i]] = b.sym(c.rb)[i];
    if (c.ra != kNone)
      for (std::size_t i = 0; i < pa.size(); ++i)
        sym[pa[i]] = a.sym(c.ra)[i];
    args.clear();
    children(a, b, c,
             [&](std::uint32_t cx, std::uint32_t cy) { args.push_back(pairs.find(cx, cy)); });
    out.add_rule(sym.data(), args.data(), args.size(), c.target);
  }
  for (std::uint32_t fa : a.finals)
    for (std::uint32_t fb : b.finals) {
      const std::uint32_t id = pairs.find(fa + 1, fb + 1);
      if (reached[id]) out.finals.push_back(id);
    }
  std::sort(out.finals.begin(), out.finals.end());
  out.finals.erase(std::unique(out.finals.begin(), out.finals.end()), out.finals.end());
  return trim(out);
}

} // namespace

Dense_ta join(const Dense_ta& a0, const std::vector<Nat>& ta, const Dense_ta& b0,
              const std::vector<Nat>& tb) {
  debug_check(a0);
  debug_check(b0);
  stats::Scope scope("automata.join");
  std::vector<Nat> tu;
  std::set_union(ta.begin(), ta.end(), tb.begin(), tb.end(), std::back_inserter(tu), LessBy<Nat>{});
  const auto nu = static_cast<std::uint32_t>(tu.size());
  // A zero-track operand is a truth value.
  if (ta.empty()) return empty(a0) ? empty_dense(b0.table, nu) : trim(b0);
  if (tb.empty()) return empty(b0) ? empty_dense(a0.table, nu) : trim(a0);
  // The operands are not trimmed first: only pairs a final pair is reached from are entered,
  // the bottom-up pass keeps only those reached, and the result is trimmed; trimming a large
  // operand (a product of two normal-form automata) cost more than the join itself.
  const Dense_ta& a = a0;
  const Dense_ta& b = b0;
  const std::vector<std::uint32_t> pa = positions_in(tu, ta), pb = positions_in(tu, tb);
  // Shared tracks as positions in each operand.
  std::vector<std::uint32_t> sa, sb;
  {
    const std::vector<std::uint32_t> in_b = positions_in(tb, ta);
    for (std::size_t i = 0; i < ta.size(); ++i)
      if (in_b[i] != kNone) {
        sa.push_back(static_cast<std::uint32_t>(i));
        sb.push_back(in_b[i]);
      }
  }
  if (sa.empty())
    if (std::optional<Dense_ta> out = disjoint_product(a, pa, b, pb, nu)) {
      scope.size(out->states, out->rule_count());
      return std::move(*out);
    }
  Vec_ids keys;
  const std::uint32_t absent_key = keys.intern(std::vector<std::uint32_t>(sa.size(), 0));
  const Keyed_rules ka(a, sa, keys), kb(b, sb, keys);
  const Join_pairs j = co_reachable_pairs(a, ka, b, kb, absent_key);
  Dense_ta result = reached_join(a, pa, b, pb, nu, j);
  debug_check(result);
  scope.size(result.states, result.rule_count());
  return result;
}

} // namespace quorlin::zep::dense
