#include "checker/certificate/flat_ta.hpp"

#include "base/stats.hpp"
#include "base/work_budget.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/reach.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

namespace quorlin::zep {

namespace {

using automata_detail::Adjacency;

using dense::kNone;

using Vec_interner = dense::Vec_ids;
using dense::Pair_ids;

// Dense numbers of an automaton's states in ascending order, read straight from the rules
// without a list of occurrences: `number[q]` for a state q, when every state is a word small
// against the number of occurrences (states numbered by position, the common case).
struct Small_numbering {
  std::vector<std::uint32_t> number;
  std::uint32_t count = 0;
};
template <class F>
bool number_small_states(const Reg<Nat, F>& a, Small_numbering& out) {
  const auto& rules = a.ta.rules.elements();
  std::uint64_t occurrences = a.fin.size() + 2 * a.ta.eps.size();
  for (const auto& rule : rules)
    occurrences += rule.args.size() + 1;
  const std::uint64_t limit = 4 * occurrences + 1024;
  std::vector<std::uint32_t>& number = out.number;
  auto mark = [&number, limit](const Nat& q) {
    const auto v = q.to_u64();
    if (!v || *v >= limit) return false;
    if (*v >= number.size()) number.resize(static_cast<std::size_t>(*v) + 1, 0);
    number[static_cast<std::size_t>(*v)] = 1;
    return true;
  };
  for (const auto& rule : rules) {
    for (const Nat& q : rule.args)
      if (!mark(q)) return false;
    if (!mark(rule.target)) return false;
  }
  for (const auto& [p, q] : a.ta.eps)
    if (!mark(p) || !mark(q)) return false;
  for (const Nat& f : a.fin)
    if (!mark(f)) return false;
  for (std::uint32_t& n : number)
    n = n != 0 ? out.count++ : kNone;
  return true;
}

// Builds a flat automaton from a value automaton over natural-number states: `write(sym, out)`
// writes the track entries of a rule symbol. Epsilon pairs are folded into the rules: a rule
// whose target reaches q by epsilon pairs also targets q. Runs of rules with one symbol (the
// rules are sorted by symbol first) write it once.
template <class F, class Write>
Flat_ta flat_of_reg(const Reg<Nat, F>& a, std::uint32_t tracks,
                    const std::shared_ptr<Symbol_table>& table, const Write& write) {
  Small_numbering small;
  State_numbering<Nat> num;
  const bool by_table = number_small_states(a, small);
  if (!by_table) {
    std::vector<Nat> all = ta_state_list(a.ta.rules, a.ta.eps);
    all.insert(all.end(), a.fin.begin(), a.fin.end());
    num = State_numbering<Nat>(std::move(all));
  }
  auto index = [&](const Nat& q) {
    return by_table ? small.number[static_cast<std::size_t>(*q.to_u64())]
                    : static_cast<std::uint32_t>(num.index(q));
  };
  const auto& rules = a.ta.rules.elements();
  Flat_ta out(table, tracks);
  out.states = by_table ? small.count : static_cast<std::uint32_t>(num.size());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> eps;
  for (const auto& [p, q] : a.ta.eps)
    eps.emplace_back(index(p), index(q));
  if (eps.empty()) {
    std::size_t arguments = 0;
    for (const auto& rule : rules)
      arguments += rule.args.size();
    out.reserve(rules.size(), arguments);
  }
  const Adjacency succ = Adjacency::build(out.states, eps);
  std::vector<std::uint32_t> sym(tracks), args, closure, mark(out.states, kNone);
  const F* last_sym = nullptr;
  for (std::size_t r = 0; r < rules.size(); ++r) {
    const auto& rule = rules[r];
    if (last_sym == nullptr || !(rule.sym == *last_sym)) {
      std::fill(sym.begin(), sym.end(), 0);
      write(rule.sym, sym.data());
      last_sym = &rule.sym;
    }
    args.clear();
    for (const Nat& q : rule.args)
      args.push_back(index(q));
    const std::uint32_t t = index(rule.target);
    if (eps.empty()) {
      out.add_rule(sym.data(), args.data(), args.size(), t);
      continue;
    }
    closure.assign(1, t);
    mark[t] = static_cast<std::uint32_t>(r);
    for (std::size_t i = 0; i < closure.size(); ++i)
      for (const std::uint32_t* s = succ.begin(closure[i]); s != succ.end(closure[i]); ++s)
        if (mark[*s] != r) {
          mark[*s] = static_cast<std::uint32_t>(r);
          closure.push_back(*s);
        }
    for (std::uint32_t q : closure)
      out.add_rule(sym.data(), args.data(), args.size(), q);
  }
  for (const Nat& f : a.fin)
    out.finals.push_back(index(f));
  std::sort(out.finals.begin(), out.finals.end());
  out.finals.erase(std::unique(out.finals.begin(), out.finals.end()), out.finals.end());
  return out;
}

std::uint32_t entry(const std::shared_ptr<Symbol_table>& table, const Opt_symbol& f) {
  return f ? table->intern(*f) + 1 : 0;
}

// Positions of the tracks `sub` inside the ascending list `all` (`sub` ascending, a subset).
std::vector<std::uint32_t> positions_in(const std::vector<Nat>& all, const std::vector<Nat>& sub) {
  std::vector<std::uint32_t> out;
  for (const Nat& v : sub) {
    auto it = std::lower_bound(all.begin(), all.end(), v, LessBy<Nat>{});
    out.push_back(it != all.end() && *it == v ? static_cast<std::uint32_t>(it - all.begin())
                                              : kNone);
  }
  return out;
}

// The empty automaton over n tracks.
Flat_ta empty_flat(const std::shared_ptr<Symbol_table>& table, std::uint32_t n) {
  return Flat_ta(table, n);
}

} // namespace

Flat_ta flat_of_tuple_reg(const Tuple_reg& a, std::uint32_t tracks,
                          const std::shared_ptr<Symbol_table>& table) {
  return flat_of_reg(a, tracks, table, [&](const List_symbol& s, std::uint32_t* out) {
    for (std::size_t i = 0; i < s.size() && i < tracks; ++i)
      out[i] = entry(table, s[i]);
  });
}

Flat_ta flat_of_rr1_reg(const Rr1_reg& a, const std::shared_ptr<Symbol_table>& table) {
  return flat_of_reg(a, 1, table,
                     [&](const Symbol& f, std::uint32_t* out) { out[0] = table->intern(f) + 1; });
}

Flat_ta flat_of_rr2_reg(const Rr2_reg& a, bool swapped,
                        const std::shared_ptr<Symbol_table>& table) {
  return flat_of_reg(a, 2, table, [&](const Pair_symbol& s, std::uint32_t* out) {
    out[swapped ? 1 : 0] = entry(table, s.first);
    out[swapped ? 0 : 1] = entry(table, s.second);
  });
}

Tuple_reg tuple_reg_of_flat(const Flat_ta& a) {
  std::vector<Ta_rule<Nat, List_symbol>> rules;
  rules.reserve(a.rule_count());
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    List_symbol s;
    s.reserve(a.tracks);
    for (std::uint32_t i = 0; i < a.tracks; ++i) {
      const std::uint32_t e = a.sym(r)[i];
      s.push_back(e == 0 ? Opt_symbol() : Opt_symbol(a.table->symbol(e)));
    }
    rules.push_back(TA_rule(std::move(s), std::vector<Nat>(a.args_of(r), a.args_of(r) + a.arity(r)),
                            Nat(a.targets[r])));
  }
  std::vector<Nat> fin(a.finals.begin(), a.finals.end());
  return make_reg(FSet<Nat>::from_list(std::move(fin)),
                  TA(FSet<Ta_rule<Nat, List_symbol>>::from_list(std::move(rules)),
                     FSet<std::pair<Nat, Nat>>()));
}

// ---- Trimming and emptiness ---------------------------------------------------------------------

namespace {

// The states reached bottom-up (a counter of unreached arguments per rule).
std::vector<char> reached_states(const Flat_ta& a) {
  std::vector<char> reached(a.states, 0);
  std::vector<std::uint32_t> missing(a.rule_count());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> uses;
  std::vector<std::uint32_t> work;
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    missing[r] = static_cast<std::uint32_t>(a.arity(r));
    for (std::size_t i = 0; i < a.arity(r); ++i)
      uses.emplace_back(a.args_of(r)[i], static_cast<std::uint32_t>(r));
    if (missing[r] == 0 && !reached[a.targets[r]]) {
      reached[a.targets[r]] = 1;
      work.push_back(a.targets[r]);
    }
  }
  const Adjacency by_arg = Adjacency::build(a.states, uses);
  while (!work.empty()) {
    const std::uint32_t q = work.back();
    work.pop_back();
    for (const std::uint32_t* r = by_arg.begin(q); r != by_arg.end(q); ++r)
      if (--missing[*r] == 0 && !reached[a.targets[*r]]) {
        reached[a.targets[*r]] = 1;
        work.push_back(a.targets[*r]);
      }
  }
  return reached;
}

} // namespace

bool flat_empty(const Flat_ta& a) {
  const std::vector<char> reached = reached_states(a);
  for (std::uint32_t f : a.finals)
    if (reached[f]) return false;
  return true;
}

Flat_ta flat_trim(const Flat_ta& a) {
  const std::vector<char> reached = reached_states(a);
  auto live_rule = [&](std::size_t r) {
    for (std::size_t i = 0; i < a.arity(r); ++i)
      if (!reached[a.args_of(r)[i]]) return false;
    return true;
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> by_target_kv;
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    if (live_rule(r)) by_target_kv.emplace_back(a.targets[r], static_cast<std::uint32_t>(r));
  const Adjacency by_target = Adjacency::build(a.states, by_target_kv);
  std::vector<char> useful(a.states, 0);
  std::vector<std::uint32_t> work;
  for (std::uint32_t f : a.finals)
    if (reached[f] && !useful[f]) {
      useful[f] = 1;
      work.push_back(f);
    }
  while (!work.empty()) {
    const std::uint32_t q = work.back();
    work.pop_back();
    for (const std::uint32_t* r = by_target.begin(q); r != by_target.end(q); ++r)
      for (std::size_t i = 0; i < a.arity(*r); ++i) {
        const std::uint32_t c = a.args_of(*r)[i];
        if (!useful[c]) {
          useful[c] = 1;
          work.push_back(c);
        }
      }
  }
  std::vector<std::uint32_t> number(a.states, kNone);
  Flat_ta out(a.table, a.tracks);
  for (std::uint32_t q = 0; q < a.states; ++q)
    if (useful[q]) number[q] = out.states++;
  std::vector<std::uint32_t> args;
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    if (!useful[a.targets[r]] || !live_rule(r)) continue;
    args.clear();
    bool keep = true;
    for (std::size_t i = 0; i < a.arity(r) && keep; ++i) {
      keep = useful[a.args_of(r)[i]];
      args.push_back(number[a.args_of(r)[i]]);
    }
    if (keep) out.add_rule(a.sym(r), args.data(), args.size(), number[a.targets[r]]);
  }
  for (std::uint32_t f : a.finals)
    if (useful[f]) out.finals.push_back(number[f]);
  return out;
}

// ---- Track join
// -----------------------------------------------------------------------------------

namespace {

// The rules of an automaton by target, each with the number of its symbol restricted to the
// shared tracks, sorted by that number within a target.
struct Keyed_rules {
  Adjacency by_target;
  std::vector<std::uint32_t> key;

  Keyed_rules(const Flat_ta& a, const std::vector<std::uint32_t>& shared, Vec_interner& keys) {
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
    const Adjacency by_key = Adjacency::build(keys.size(), kv);
    kv.clear();
    for (std::uint32_t r : by_key.items)
      kv.emplace_back(a.targets[r], r);
    by_target = Adjacency::build(a.states, kv);
  }
};

// The join of operands without shared tracks, built directly: every pair of rules is a rule (the
// symbols rule none out), and below the leaves of one side the other runs alone. States: (p, q)
// as p * |B| + q, then A's states alone, then B's. Both operands are trimmed first (linear in
// them, where the output is their product); the result is not trimmed. Nothing when the states
// would not fit the state numbers.
std::optional<Flat_ta> disjoint_product(const Flat_ta& a0, const std::vector<std::uint32_t>& pa,
                                        const Flat_ta& b0, const std::vector<std::uint32_t>& pb,
                                        std::uint32_t nu) {
  const Flat_ta a = flat_trim(a0), b = flat_trim(b0);
  const std::uint64_t states = std::uint64_t{a.states} * b.states + a.states + b.states;
  if (states >= kNone) return std::nullopt;
  Flat_ta out(a.table, nu);
  out.states = static_cast<std::uint32_t>(states);
  const std::uint32_t a_alone = a.states * b.states, b_alone = a_alone + a.states;
  charge_work(a.rule_count() * b.rule_count());
  out.targets.reserve(a.rule_count() * b.rule_count() + a.rule_count() + b.rule_count());
  out.syms.reserve(out.targets.capacity() * nu);
  std::vector<std::uint32_t> sym(nu, 0), as;
  auto alone = [&](const Flat_ta& x, const std::vector<std::uint32_t>& px, std::uint32_t base) {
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

} // namespace

Flat_ta flat_join(const Flat_ta& a0, const std::vector<Nat>& ta, const Flat_ta& b0,
                  const std::vector<Nat>& tb) {
  stats::Scope scope("join");
  std::vector<Nat> tu;
  std::set_union(ta.begin(), ta.end(), tb.begin(), tb.end(), std::back_inserter(tu), LessBy<Nat>{});
  const auto nu = static_cast<std::uint32_t>(tu.size());
  // A zero-track operand is a truth value.
  if (ta.empty()) return flat_empty(a0) ? empty_flat(b0.table, nu) : flat_trim(b0);
  if (tb.empty()) return flat_empty(b0) ? empty_flat(a0.table, nu) : flat_trim(a0);
  // The operands are not trimmed first: only pairs a final pair is reached from are entered,
  // the bottom-up pass keeps only those reached, and the result is trimmed; trimming a large
  // operand (a product of two normal-form automata) cost more than the join itself.
  const Flat_ta& a = a0;
  const Flat_ta& b = b0;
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
    if (std::optional<Flat_ta> out = disjoint_product(a, pa, b, pb, nu)) {
      scope.size(out->states, out->rule_count());
      return std::move(*out);
    }
  Vec_interner keys;
  const std::uint32_t absent_key = keys.intern(std::vector<std::uint32_t>(sa.size(), 0));
  const Keyed_rules ka(a, sa, keys), kb(b, sb, keys);

  // Top-down: the pairs (x + 1 or 0 for absent, y + 1 or 0) from which a final pair is reached,
  // with the candidate rule pairs (A rule or kNone, B rule or kNone, target pair).
  Pair_ids pairs;
  std::vector<std::uint32_t> work;
  struct Candidate {
    std::uint32_t ra, rb, target;
  };
  std::vector<Candidate> cands;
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
  auto children = [&](const Candidate& c, auto&& each) {
    const std::size_t na = c.ra == kNone ? 0 : a.arity(c.ra);
    const std::size_t nb = c.rb == kNone ? 0 : b.arity(c.rb);
    for (std::size_t i = 0; i < std::max(na, nb); ++i)
      each(i < na ? a.args_of(c.ra)[i] + 1 : 0, i < nb ? b.args_of(c.rb)[i] + 1 : 0);
  };
  while (!work.empty()) {
    const std::uint32_t id = work.back();
    work.pop_back();
    const auto [x, y] = pairs.pair(id);
    const std::size_t first = cands.size();
    if (x == 0) {
      for (const std::uint32_t* r = kb.by_target.begin(y - 1); r != kb.by_target.end(y - 1); ++r)
        if (kb.key[*r] == absent_key) cands.push_back({kNone, *r, id});
    } else if (y == 0) {
      for (const std::uint32_t* r = ka.by_target.begin(x - 1); r != ka.by_target.end(x - 1); ++r)
        if (ka.key[*r] == absent_key) cands.push_back({*r, kNone, id});
    } else {
      // Merge the two target lists, both sorted by shared key; a side behind skips ahead by
      // binary search (one operand's list may be hundreds of times longer than the other's).
      const std::uint32_t *i = ka.by_target.begin(x - 1), *ie = ka.by_target.end(x - 1);
      const std::uint32_t *j = kb.by_target.begin(y - 1), *je = kb.by_target.end(y - 1);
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
      children(cands[c], [&](std::uint32_t cx, std::uint32_t cy) { mark(cx, cy); });
  }
  stats::intermediate("join", pairs.size(), cands.size());

  // Bottom-up over the candidates: a counter of unreached child pairs per candidate.
  std::vector<std::uint32_t> missing(cands.size(), 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> uses;
  std::vector<char> reached(pairs.size(), 0);
  for (std::size_t c = 0; c < cands.size(); ++c) {
    children(cands[c], [&](std::uint32_t cx, std::uint32_t cy) {
      ++missing[c];
      uses.emplace_back(pairs.find(cx, cy), static_cast<std::uint32_t>(c));
    });
    if (missing[c] == 0 && !reached[cands[c].target]) {
      reached[cands[c].target] = 1;
      work.push_back(cands[c].target);
    }
  }
  const Adjacency by_child = Adjacency::build(pairs.size(), uses);
  while (!work.empty()) {
    const std::uint32_t q = work.back();
    work.pop_back();
    for (const std::uint32_t* c = by_child.begin(q); c != by_child.end(q); ++c)
      if (--missing[*c] == 0 && !reached[cands[*c].target]) {
        reached[cands[*c].target] = 1;
        work.push_back(cands[*c].target);
      }
  }

  Flat_ta out(a.table, nu);
  out.states = static_cast<std::uint32_t>(pairs.size());
  std::vector<std::uint32_t> sym(nu), args;
  for (const Candidate& c : cands) {
    if (missing[&c - cands.data()] != 0) continue;
    std::fill(sym.begin(), sym.end(), 0);
    if (c.rb != kNone)
      for (std::size_t i = 0; i < tb.size(); ++i)
        sym[pb[i]] = b.sym(c.rb)[i];
    if (c.ra != kNone)
      for (std::size_t i = 0; i < ta.size(); ++i)
        sym[pa[i]] = a.sym(c.ra)[i];
    args.clear();
    children(c, [&](std::uint32_t cx, std::uint32_t cy) { args.push_back(pairs.find(cx, cy)); });
    out.add_rule(sym.data(), args.data(), args.size(), c.target);
  }
  for (std::uint32_t fa : a.finals)
    for (std::uint32_t fb : b.finals) {
      const std::uint32_t id = pairs.find(fa + 1, fb + 1);
      if (reached[id]) out.finals.push_back(id);
    }
  std::sort(out.finals.begin(), out.finals.end());
  out.finals.erase(std::unique(out.finals.begin(), out.finals.end()), out.finals.end());
  Flat_ta result = flat_trim(out);
  scope.size(result.states, result.rule_count());
  return result;
}

// ---- Difference ---------------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kAbsent = kNone;     // the "set" of a position where N's tracks are absent
constexpr std::uint32_t kBroken = kNone - 1; // a P rule no well-formed tuple of N's tracks fits

// What N reaches under P's rules: the state set of N (interned), `kAbsent` or `kBroken` for a P
// rule over given sets of its children. N's rules are indexed by their symbol on N's tracks and
// their first argument, so a question visits only the rules whose first argument is in the first
// child's set instead of every rule of the symbol. Each question is answered once.
class Subset_questions {
public:
  Subset_questions(const Flat_ta& p, const std::vector<std::uint32_t>& proj, const Flat_ta& n)
      : n_(n) {
    Vec_interner keys;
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
    if (s == kAbsent || s == kBroken) return s;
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
  std::vector<std::uint32_t> relevance(const Flat_ta& p, const Flat_ta& n) {
    Vec_interner positions; // (symbol key, argument position)
    std::vector<std::pair<std::uint32_t, std::uint32_t>> at_kv;
    for (std::size_t r = 0; r < n.rule_count(); ++r)
      for (std::size_t i = 0; i < n.arity(r); ++i)
        at_kv.emplace_back(positions.intern({key_of_n_rule_[r], static_cast<std::uint32_t>(i)}),
                           n.args_of(r)[i]);
    std::sort(at_kv.begin(), at_kv.end());
    at_kv.erase(std::unique(at_kv.begin(), at_kv.end()), at_kv.end());
    const Adjacency at = Adjacency::build(positions.size(), at_kv);
    // Each P state's list of positions, kNone standing for "final".
    std::vector<std::vector<std::uint32_t>> uses(p.states);
    for (std::size_t r = 0; r < p.rule_count(); ++r)
      for (std::size_t i = 0; i < p.arity(r); ++i) {
        const std::uint32_t x = positions.find({pkey_[r], static_cast<std::uint32_t>(i)});
        if (x != kNone) uses[p.args_of(r)[i]].push_back(x);
      }
    for (std::uint32_t f : p.finals)
      uses[f].push_back(kNone);
    Vec_interner use_lists;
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
          keep.insert(keep.end(), at.begin(x), at.end(x));
      std::sort(keep.begin(), keep.end());
      keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
      of_list.push_back(relevance_.intern(keep));
      out[q] = of_list.back();
    }
    return out;
  }

  std::uint32_t compute(std::uint32_t key, const std::vector<std::uint32_t>& cs) {
    const bool all_absent =
        std::all_of(cs.begin(), cs.end(), [](std::uint32_t s) { return s == kAbsent; });
    if (key == absent_key_) return all_absent ? kAbsent : kBroken;
    target_.clear();
    if (key != kNone && all_absent) {
      rules_at(key, kNone, [&](std::uint32_t m) { target_.push_back(n_.targets[m]); });
    } else if (key != kNone && cs[0] != kAbsent) {
      // A rule of arity k fits when its arguments lie in the first k sets and the rest are absent.
      auto fits = [&](std::uint32_t m) {
        const std::size_t k = n_.arity(m);
        if (k > cs.size()) return false;
        for (std::size_t i = 1; i < cs.size(); ++i)
          if (i < k ? cs[i] == kAbsent || !member(cs[i], n_.args_of(m)[i]) : cs[i] != kAbsent)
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

  const Flat_ta& n_;
  std::uint32_t absent_key_ = 0;
  std::vector<std::uint32_t> pkey_; // per P rule
  std::vector<std::uint32_t> key_of_n_rule_;
  Vec_interner relevance_;                                     // sorted lists of N states
  std::vector<std::uint32_t> relevance_of_;                    // per P state
  std::unordered_map<std::uint64_t, std::uint32_t> projected_; // (set, relevance) -> set
  std::unordered_map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> slots_; // in order_
  std::vector<std::uint32_t> order_; // N's rules by (symbol key, first argument)
  Vec_interner sets_;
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
    if (s == kAbsent) return look(q, kAbsent, s, qs);
    std::uint32_t id = look(q, kAbsent - 1, s, qs);
    for (std::uint32_t x : qs.set(s))
      if (id == kNone) id = look(q, x, s, qs);
    return id;
  }

private:
  static std::uint64_t key(std::uint32_t q, std::uint32_t s, const Subset_questions& qs) {
    const std::uint32_t least = s == kAbsent        ? kAbsent
                                : qs.set(s).empty() ? kAbsent - 1
                                                    : qs.set(s).front();
    return (std::uint64_t(q) << 32) | least;
  }
  std::uint32_t look(std::uint32_t q, std::uint32_t least, std::uint32_t s,
                     const Subset_questions& qs) const {
    auto it = by_least_.find((std::uint64_t(q) << 32) | least);
    if (it == by_least_.end()) return kNone;
    for (const auto& [t, id] : it->second) {
      if (t == s) return id;
      if (t == kAbsent || s == kAbsent) continue;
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
  Flat_ta out;
};

template <class Enter, class Done>
Subset_run subset_run(const Flat_ta& p, const Adjacency& p_by_arg, Subset_questions& qs,
                      std::uint32_t tracks, const Enter& enter, const Done& done) {
  Subset_run run;
  run.out = Flat_ta(p.table, tracks);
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
    for (const std::uint32_t* r = p_by_arg.begin(q); r != p_by_arg.end(q); ++r)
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
Flat_ta difference(const Flat_ta& p0, const std::vector<Nat>& tp, const Flat_ta& n0,
                   const std::vector<Nat>& tn, bool* only_emptiness) {
  stats::Scope scope("difference");
  const auto np = static_cast<std::uint32_t>(tp.size());
  if (tn.empty()) {
    Flat_ta out = flat_empty(n0) ? flat_trim(p0) : empty_flat(p0.table, np);
    if (only_emptiness) *only_emptiness = flat_empty(out);
    return out;
  }
  const Flat_ta p = flat_trim(p0), n = flat_trim(n0);
  Subset_questions qs(p, positions_in(tp, tn), n);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> uses;
  for (std::size_t r = 0; r < p.rule_count(); ++r)
    for (std::size_t i = 0; i < p.arity(r); ++i)
      uses.emplace_back(p.args_of(r)[i], static_cast<std::uint32_t>(r));
  std::sort(uses.begin(), uses.end());
  uses.erase(std::unique(uses.begin(), uses.end()), uses.end());
  const Adjacency p_by_arg = Adjacency::build(p.states, uses);
  std::vector<char> n_final(n.states, 0), p_final(p.states, 0);
  for (std::uint32_t f : n.finals)
    n_final[f] = 1;
  for (std::uint32_t f : p.finals)
    p_final[f] = 1;
  auto accepting = [&](const Subset_run& run, std::uint32_t id) {
    const auto [q, s] = run.pairs.pair(id);
    if (!run.entered[id] || !p_final[q] || s == kAbsent) return false;
    return std::none_of(qs.set(s).begin(), qs.set(s).end(),
                        [&](std::uint32_t x) { return n_final[x] != 0; });
  };
  auto finish = [&](Subset_run& run) {
    run.out.states = static_cast<std::uint32_t>(run.pairs.size());
    for (std::uint32_t id = 0; id < run.pairs.size(); ++id)
      if (accepting(run, id)) run.out.finals.push_back(id);
    Flat_ta result = flat_trim(run.out);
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
        if (c == kNone && only_emptiness && p_final[q] && s != kAbsent)
          witness = std::none_of(qs.set(s).begin(), qs.set(s).end(),
                                 [&](std::uint32_t x) { return n_final[x] != 0; });
        return c == kNone;
      },
      [&] { return witness; });
  stats::intermediate("difference.cover", first.pairs.size(), first.out.rule_count());
  if (only_emptiness) {
    *only_emptiness = !witness;
    return empty_flat(p.table, np);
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
  const Adjacency by_target = Adjacency::build(first.pairs.size(), by_target_kv);
  std::vector<char> useful(first.pairs.size(), 0);
  std::vector<std::uint32_t> work;
  for (std::uint32_t id = 0; id < first.pairs.size(); ++id)
    if (accepting(first, id)) {
      useful[id] = 1;
      work.push_back(id);
    }
  if (work.empty()) {
    scope.size(0, 0);
    return empty_flat(p.table, np);
  }
  while (!work.empty()) {
    const std::uint32_t id = work.back();
    work.pop_back();
    for (const std::uint32_t* r = by_target.begin(id); r != by_target.end(id); ++r)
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
  stats::intermediate("difference", second.pairs.size(), second.out.rule_count());
  return finish(second);
}

} // namespace

Flat_ta flat_difference(const Flat_ta& p, const std::vector<Nat>& tp, const Flat_ta& n,
                        const std::vector<Nat>& tn) {
  return difference(p, tp, n, tn, nullptr);
}

bool flat_difference_empty(const Flat_ta& p, const std::vector<Nat>& tp, const Flat_ta& n,
                           const std::vector<Nat>& tn) {
  bool empty = false;
  difference(p, tp, n, tn, &empty);
  return empty;
}

// ---- All tuples, complement, union, track removal -----------------------------------------------

Flat_ta flat_all_tuples(const Signature& sig, const std::shared_ptr<Symbol_table>& table,
                        std::uint32_t n) {
  Flat_ta out(table, n);
  if (n == 0) {
    out.states = 1;
    out.add_rule(nullptr, nullptr, 0, 0);
    out.finals.push_back(0);
    return out;
  }
  if (sig.elements().empty()) return out;
  // One state per list of present tracks, explored from the root's (all tracks) down, so only
  // the lists that some position can have are built.
  std::vector<std::pair<std::uint32_t, std::size_t>> entries;
  for (const auto& [f, k] : sig.elements())
    entries.emplace_back(table->intern(f) + 1, k.to_size());
  Vec_interner lists;
  std::vector<std::uint32_t> all(n);
  for (std::uint32_t t = 0; t < n; ++t)
    all[t] = t;
  lists.intern(all);
  std::vector<std::uint32_t> sym(n), args, child;
  for (std::uint32_t q = 0; q < lists.size(); ++q) {
    const std::vector<std::uint32_t> tracks = lists.value(q);
    std::vector<std::size_t> pick(tracks.size(), 0);
    while (true) {
      std::fill(sym.begin(), sym.end(), 0);
      std::size_t arity = 0;
      for (std::size_t i = 0; i < tracks.size(); ++i) {
        sym[tracks[i]] = entries[pick[i]].first;
        arity = std::max(arity, entries[pick[i]].second);
      }
      args.clear();
      for (std::size_t c = 0; c < arity; ++c) {
        child.clear();
        for (std::size_t i = 0; i < tracks.size(); ++i)
          if (entries[pick[i]].second > c) child.push_back(tracks[i]);
        args.push_back(lists.intern(child));
      }
      out.add_rule(sym.data(), args.data(), args.size(), q);
      std::size_t i = 0;
      while (i < pick.size() && ++pick[i] == entries.size())
        pick[i++] = 0;
      if (i == pick.size()) break;
    }
  }
  out.states = static_cast<std::uint32_t>(lists.size());
  out.finals.push_back(0);
  return out;
}

Flat_ta flat_complement(const Signature& sig, const Flat_ta& a) {
  stats::Scope scope("complement");
  std::vector<Nat> tracks;
  for (std::uint32_t i = 0; i < a.tracks; ++i)
    tracks.emplace_back(i);
  Flat_ta result = flat_difference(flat_all_tuples(sig, a.table, a.tracks), tracks, a, tracks);
  scope.size(result.states, result.rule_count());
  return result;
}

Flat_ta flat_union(const std::vector<const Flat_ta*>& as,
                   const std::shared_ptr<Symbol_table>& table, std::uint32_t tracks) {
  Flat_ta out(table, tracks);
  std::vector<std::uint32_t> args;
  for (const Flat_ta* a : as) {
    const std::uint32_t base = out.states;
    for (std::size_t r = 0; r < a->rule_count(); ++r) {
      args.assign(a->args_of(r), a->args_of(r) + a->arity(r));
      for (std::uint32_t& q : args)
        q += base;
      out.add_rule(a->sym(r), args.data(), args.size(), a->targets[r] + base);
    }
    for (std::uint32_t f : a->finals)
      out.finals.push_back(f + base);
    out.states += a->states;
  }
  return out;
}

Flat_ta flat_drop_first_track(const Flat_ta& a0) {
  stats::Scope scope("drop_first_track");
  // Trim first: erasing a track of an untrimmed automaton can make an empty language nonempty.
  if (a0.tracks == 0) return a0;
  const Flat_ta a = flat_trim(a0);
  Flat_ta out(a.table, a.tracks - 1);
  // In a trimmed automaton of well-formed tuples a state holds either only positions where some
  // remaining track is present or only positions where none is; the latter disappear.
  auto rest_present = [&](std::size_t r) {
    for (std::uint32_t i = 1; i < a.tracks; ++i)
      if (a.sym(r)[i] != 0) return true;
    return false;
  };
  std::vector<char> kept(a.states, 0);
  for (std::size_t r = 0; r < a.rule_count(); ++r)
    if (rest_present(r)) kept[a.targets[r]] = 1;
  out.states = a.states;
  std::vector<std::uint32_t> args;
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    if (!rest_present(r)) continue;
    args.clear();
    for (std::size_t i = 0; i < a.arity(r); ++i)
      if (kept[a.args_of(r)[i]]) args.push_back(a.args_of(r)[i]);
    out.add_rule(a.sym(r) + 1, args.data(), args.size(), a.targets[r]);
  }
  out.finals = a.finals;
  Flat_ta result = flat_trim(out);
  scope.size(result.states, result.rule_count());
  return result;
}

// ---- Conjunctions planned as a whole
// -------------------------------------------------------------

namespace {

bool covers(const std::vector<Nat>& tracks, const std::vector<Nat>& sub) {
  return std::includes(tracks.begin(), tracks.end(), sub.begin(), sub.end(), LessBy<Nat>{});
}

std::size_t shared_count(const std::vector<Nat>& a, const std::vector<Nat>& b) {
  std::size_t n = 0;
  for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end();)
    if (*i < *j) {
      ++i;
    } else if (*j < *i) {
      ++j;
    } else {
      ++n;
      ++i;
      ++j;
    }
  return n;
}

} // namespace

namespace {

// The conjunction; with `only_emptiness`, only whether it is empty is found (written there), and
// the last operation, when it is a difference, stops at its emptiness.
Flat_ta conjunction(const std::vector<Flat_operand>& pos, const std::vector<Flat_operand>& neg,
                    bool* only_emptiness) {
  std::vector<Nat> all;
  for (const Flat_operand& o : pos)
    all.insert(all.end(), o.tracks->begin(), o.tracks->end());
  std::sort(all.begin(), all.end(), LessBy<Nat>{});
  all.erase(std::unique(all.begin(), all.end()), all.end());
  const std::shared_ptr<Symbol_table> table = pos.front().ta->table;

  // Start from the smallest positive operand.
  std::size_t first = 0;
  for (std::size_t i = 1; i < pos.size(); ++i)
    if (pos[i].ta->rule_count() < pos[first].ta->rule_count()) first = i;
  std::vector<char> joined(pos.size(), 0), subtracted(neg.size(), 0);
  joined[first] = 1;
  std::size_t left = pos.size() - 1;
  const Flat_ta* cur = pos[first].ta;
  std::vector<Nat> tracks = *pos[first].tracks;
  Flat_ta owned;
  auto take = [&](Flat_ta next) {
    owned = std::move(next);
    cur = &owned;
  };
  bool empty = flat_empty(*cur);
  while (!empty) {
    // Every negative operand the tracks joined so far cover, smallest first: the joins after it
    // then run on what is left.
    while (!empty) {
      std::size_t best = neg.size();
      for (std::size_t j = 0; j < neg.size(); ++j)
        if (!subtracted[j] && covers(tracks, *neg[j].tracks) &&
            (best == neg.size() || neg[j].ta->rule_count() < neg[best].ta->rule_count()))
          best = j;
      if (best == neg.size()) break;
      subtracted[best] = 1;
      const bool last = left == 0 && std::count(subtracted.begin(), subtracted.end(), 0) == 0;
      if (last && only_emptiness) {
        *only_emptiness = flat_difference_empty(*cur, tracks, *neg[best].ta, *neg[best].tracks);
        return empty_flat(table, static_cast<std::uint32_t>(all.size()));
      }
      take(flat_difference(*cur, tracks, *neg[best].ta, *neg[best].tracks));
      empty = flat_empty(*cur);
    }
    if (empty || left == 0) break;
    // The next positive operand: one whose tracks are all joined already (it only filters),
    // else the one sharing the most tracks (a join without shared tracks is a full product),
    // the smallest among equals.
    std::size_t best = pos.size();
    std::tuple<int, std::size_t, std::size_t> best_key{};
    for (std::size_t i = 0; i < pos.size(); ++i) {
      if (joined[i]) continue;
      const std::size_t shared = shared_count(tracks, *pos[i].tracks);
      const int rank = shared == pos[i].tracks->size() ? 0 : shared > 0 ? 1 : 2;
      const std::tuple<int, std::size_t, std::size_t> key{rank, tracks.size() - shared,
                                                          pos[i].ta->rule_count()};
      if (best == pos.size() || key < best_key) {
        best = i;
        best_key = key;
      }
    }
    joined[best] = 1;
    --left;
    take(flat_join(*cur, tracks, *pos[best].ta, *pos[best].tracks));
    std::vector<Nat> merged;
    std::set_union(tracks.begin(), tracks.end(), pos[best].tracks->begin(), pos[best].tracks->end(),
                   std::back_inserter(merged), LessBy<Nat>{});
    tracks = std::move(merged);
    empty = flat_empty(*cur);
  }
  if (only_emptiness) *only_emptiness = empty;
  if (empty) return empty_flat(table, static_cast<std::uint32_t>(all.size()));
  if (cur == &owned) return owned;
  return *cur;
}

} // namespace

Flat_ta flat_conjunction(const std::vector<Flat_operand>& pos,
                         const std::vector<Flat_operand>& neg) {
  return conjunction(pos, neg, nullptr);
}

bool flat_conjunction_empty(const std::vector<Flat_operand>& pos,
                            const std::vector<Flat_operand>& neg) {
  bool empty = false;
  conjunction(pos, neg, &empty);
  return empty;
}

} // namespace quorlin::zep
