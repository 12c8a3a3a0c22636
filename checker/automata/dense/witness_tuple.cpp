// Tuples of terms as encoding trees: building them from a search's items, laying tuples over
// disjoint tracks on each other, and reading them with a dense automaton. Every walk is over the
// node numbers (children first) or on an explicit stack: a tuple may be as deep as the search
// that found it went.
#include "checker/automata/dense/witness_tuple.hpp"

#include "base/work_budget.hpp"
#include "checker/automata/dense/ids.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/dense/trim.hpp"

#include <algorithm>
#include <utility>

namespace quorlin::zep::dense {

std::uint32_t Witness_tuple::add(const Sym* syms, const std::uint32_t* kids, std::size_t n) {
  charge_work(1 + n + tracks_);
  syms_.insert(syms_.end(), syms, syms + tracks_);
  kids_.insert(kids_.end(), kids, kids + n);
  kid_start_.push_back(static_cast<std::uint32_t>(kids_.size()));
  return static_cast<std::uint32_t>(size() - 1);
}

Witness_tuple Witness_tuple::rooted_at(std::uint32_t v) const {
  std::vector<char> kept(size(), 0);
  std::vector<std::uint32_t> work{v};
  kept[v] = 1;
  while (!work.empty()) {
    const std::uint32_t u = work.back();
    work.pop_back();
    for (std::size_t j = 0; j < arity(u); ++j)
      if (!kept[kids(u)[j]]) {
        kept[kids(u)[j]] = 1;
        work.push_back(kids(u)[j]);
      }
  }
  Witness_tuple out(tracks_);
  std::vector<std::uint32_t> number(size(), kNone), ks;
  for (std::uint32_t u = 0; u <= v; ++u) {
    if (!kept[u]) continue;
    ks.clear();
    for (std::size_t j = 0; j < arity(u); ++j)
      ks.push_back(number[kids(u)[j]]);
    number[u] = out.add(syms(u), ks.data(), ks.size());
  }
  return out;
}

std::optional<Witness_tuple> overlay(const std::vector<const Witness_tuple*>& parts,
                                     const std::vector<std::vector<std::uint32_t>>& positions,
                                     std::uint32_t tracks, std::size_t limit) {
  // A node of the overlay is a tuple of nodes, one per part (kNone where the part has none),
  // numbered as met; made once its children are, depth first on an explicit stack.
  const std::size_t k = parts.size();
  Vec_ids ids;
  std::vector<std::uint32_t> made; // per id: its node, kNone until made
  std::vector<std::uint32_t> key(k), kids;
  std::vector<Sym> syms(tracks, kAbsent);
  auto arity = [&parts](const std::vector<std::uint32_t>& at) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < at.size(); ++i)
      if (at[i] != kNone) n = std::max(n, parts[i]->arity(at[i]));
    return n;
  };
  // The child j of the tuple `at`, in `key`.
  auto child = [&](const std::vector<std::uint32_t>& at, std::size_t j) {
    for (std::size_t i = 0; i < k; ++i)
      key[i] = at[i] != kNone && j < parts[i]->arity(at[i]) ? parts[i]->kids(at[i])[j] : kNone;
  };
  for (std::size_t i = 0; i < k; ++i)
    key[i] = parts[i]->root();
  ids.insert(key);
  made.push_back(kNone);
  struct Frame {
    std::uint32_t id;
    std::size_t next;
  };
  std::vector<Frame> stack{{0, 0}};
  Witness_tuple out(tracks);
  while (!stack.empty()) {
    Frame& f = stack.back();
    // The values live in a deque: the reference stays valid while children are added.
    const std::vector<std::uint32_t>& at = ids.value(f.id);
    const std::size_t n = arity(at);
    if (f.next < n) {
      child(at, f.next++);
      const auto [c, fresh] = ids.insert(key);
      if (!fresh) continue;
      if (ids.size() > limit) return std::nullopt;
      made.push_back(kNone);
      stack.push_back(Frame{c, 0});
      continue;
    }
    std::fill(syms.begin(), syms.end(), kAbsent);
    for (std::size_t i = 0; i < k; ++i)
      if (at[i] != kNone)
        for (std::size_t t = 0; t < positions[i].size(); ++t)
          syms[positions[i][t]] = parts[i]->syms(at[i])[t];
    kids.clear();
    for (std::size_t j = 0; j < n; ++j) {
      child(at, j);
      kids.push_back(made[ids.find(key)]);
    }
    made[f.id] = out.add(syms.data(), kids.data(), kids.size());
    stack.pop_back();
  }
  return out;
}

bool accepts(const Dense_ta& a, const std::vector<std::uint32_t>& positions,
             const Witness_tuple& w) {
  if (a.tracks() == 0) return !empty(a);
  if (w.size() == 0 || positions.size() != a.tracks()) return false;
  for (const std::uint32_t p : positions)
    if (p >= w.tracks()) return false;
  // The restriction first: per node, whether it is outside a's encoding (all of a's tracks
  // absent there and below), not an encoding of a's tracks at all, or else its key (a's symbols
  // and the arity the restriction gives it), numbered.
  const std::size_t n = w.size();
  std::vector<char> out(n, 0), bad(n, 0);
  std::vector<std::uint32_t> node_key(n, kNone), key(a.tracks() + 1);
  Vec_ids keys;
  std::vector<char> first_sym; // per symbol entry: whether some key begins with it
  for (std::uint32_t v = 0; v < n; ++v) {
    bool present = false;
    for (std::size_t t = 0; t < a.tracks(); ++t) {
      key[t] = w.syms(v)[positions[t]];
      present = present || key[t] != kAbsent;
    }
    std::size_t lead = 0;
    while (lead < w.arity(v) && !out[w.kids(v)[lead]])
      ++lead;
    bool broken = false;
    for (std::size_t j = 0; j < w.arity(v); ++j)
      broken = broken || bad[w.kids(v)[j]] || (j >= lead && !out[w.kids(v)[j]]);
    if (!present) {
      out[v] = lead == 0 && !broken;
      bad[v] = !out[v];
      continue;
    }
    if (broken) {
      bad[v] = 1;
      continue;
    }
    key[a.tracks()] = static_cast<std::uint32_t>(lead);
    node_key[v] = keys.intern(key);
    if (key[0] >= first_sym.size()) first_sym.resize(key[0] + 1, 0);
    first_sym[key[0]] = 1;
  }
  charge_work(n);
  // a's rules under the keys the tuple asks, read once: a rule whose first symbol no key begins
  // with is passed over without hashing its key.
  const Lists by_key = Lists::build(keys.size(), [&](const auto& add) {
    std::vector<std::uint32_t> k(a.tracks() + 1);
    for (std::uint32_t r = 0; r < a.rule_count(); ++r) {
      const auto s = a.sym(r);
      if (s[0] >= first_sym.size() || !first_sym[s[0]]) continue;
      std::copy(s.begin(), s.end(), k.begin());
      k[a.tracks()] = static_cast<std::uint32_t>(a.arity(r));
      const std::uint32_t id = keys.find(k);
      if (id != kNone) add(id, r);
    }
  });
  charge_work(a.rule_count());
  const Lists leaving = Lists::of_edges(a.eps().empty() ? 0 : a.states(), a.eps());
  // Then a's states at each node, children first.
  std::vector<std::vector<State>> sets(n);
  std::vector<std::uint32_t> seen(a.eps().empty() ? 0 : a.states(), kNone);
  for (std::uint32_t v = 0; v < n; ++v) {
    if (node_key[v] == kNone) continue;
    std::vector<State>& set = sets[v];
    for (const std::uint32_t* r = by_key.first(node_key[v]); r != by_key.last(node_key[v]); ++r) {
      bool fits = true;
      for (std::size_t j = 0; j < a.arity(*r) && fits; ++j) {
        const std::vector<State>& in = sets[w.kids(v)[j]];
        fits = std::binary_search(in.begin(), in.end(), a.args_of(*r)[j]);
      }
      if (fits) set.push_back(a.targets()[*r]);
    }
    if (!a.eps().empty()) {
      // What reaches `from` also reaches `to`: closed on an explicit stack.
      for (const State q : set)
        seen[q] = v;
      for (std::size_t i = 0; i < set.size(); ++i)
        for (const std::uint32_t* q = leaving.first(set[i]); q != leaving.last(set[i]); ++q)
          if (seen[*q] != v) {
            seen[*q] = v;
            set.push_back(*q);
          }
    }
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    charge_work(by_key.size(node_key[v]) + set.size());
  }
  const std::uint32_t root = w.root();
  if (node_key[root] == kNone) return false;
  const std::vector<State>& at = sets[root];
  return std::any_of(a.finals().begin(), a.finals().end(),
                     [&at](State f) { return std::binary_search(at.begin(), at.end(), f); });
}

std::optional<Witness_tuple> accepted_tuple(const Dense_ta& a) {
  if (a.tracks() == 0) return std::nullopt;
  const Lists waiting = Lists::build(a.states(), [&a](const auto& add) {
    for (std::uint32_t r = 0; r < a.rule_count(); ++r)
      for (std::uint32_t k = a.arg_starts()[r]; k < a.arg_starts()[r + 1]; ++k)
        add(a.all_args()[k], r);
  });
  const Lists leaving = Lists::of_edges(a.eps().empty() ? 0 : a.states(), a.eps());
  charge_work(a.rule_count() + a.all_args().size() + a.states());
  std::vector<char> final(a.states(), 0);
  for (const State f : a.finals())
    final[f] = 1;
  // How each state was first reached: by a rule, or from another state by an epsilon pair.
  std::vector<std::uint32_t> by_rule(a.states(), kNone), by_eps(a.states(), kNone),
      missing(a.rule_count());
  std::vector<char> reached(a.states(), 0);
  std::vector<State> order, work;
  State accepted = kNone;
  auto reach = [&](State q, std::uint32_t rule, State from) {
    if (reached[q]) return;
    reached[q] = 1;
    by_rule[q] = rule;
    by_eps[q] = from;
    order.push_back(q);
    work.push_back(q);
    if (final[q] && accepted == kNone) accepted = q;
  };
  for (std::uint32_t r = 0; r < a.rule_count() && accepted == kNone; ++r) {
    missing[r] = static_cast<std::uint32_t>(a.arity(r));
    if (missing[r] == 0) reach(a.targets()[r], r, kNone);
  }
  while (!work.empty() && accepted == kNone) {
    const State q = work.back();
    work.pop_back();
    if (!a.eps().empty())
      for (const std::uint32_t* p = leaving.first(q); p != leaving.last(q); ++p)
        reach(*p, kNone, q);
    for (const std::uint32_t* r = waiting.first(q); r != waiting.last(q); ++r)
      if (--missing[*r] == 0) reach(a.targets()[*r], *r, kNone);
  }
  if (accepted == kNone) return std::nullopt;
  // The states the accepted one was reached through, one node each in the order reached (a
  // rule's arguments before its target).
  return Witness_tuple::below(a.tracks(), a.states(), accepted, order,
                              [&](State q, auto& kids) -> const Sym* {
                                if (by_rule[q] == kNone) {
                                  kids.assign(1, by_eps[q]);
                                  return nullptr;
                                }
                                const auto args = a.args_of(by_rule[q]);
                                kids.assign(args.begin(), args.end());
                                return a.sym(by_rule[q]).data();
                              });
}

} // namespace quorlin::zep::dense
