#include "checker/automata/dense/forward_reduce.hpp"

#include "checker/automata/dense/ids.hpp"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlin::zep::dense {

namespace {

// The places of each state: (context id, target) for every argument position it fills, grouped
// by state (`start` per state and one past the last).
struct Places {
  std::vector<std::uint32_t> start;
  std::vector<std::pair<std::uint32_t, State>> entries;
};

Places places_of(const Dense_ta& a) {
  Vec_ids contexts;
  std::vector<std::uint32_t> key;
  std::vector<std::pair<State, std::pair<std::uint32_t, State>>> found;
  for (std::size_t r = 0; r < a.rule_count(); ++r) {
    const std::size_t n = a.arity(r);
    const auto as = a.args_of(r);
    for (std::size_t i = 0; i < n; ++i) {
      key.assign(a.sym(r).begin(), a.sym(r).end());
      key.push_back(static_cast<std::uint32_t>(n));
      key.push_back(static_cast<std::uint32_t>(i));
      for (std::size_t j = 0; j < n; ++j)
        if (j != i) key.push_back(as[j]);
      found.push_back({as[i], {contexts.intern(key), a.targets()[r]}});
    }
  }
  std::sort(found.begin(), found.end());
  Places p;
  p.start.assign(a.states() + 1, 0);
  for (const auto& [q, e] : found)
    ++p.start[q + 1];
  for (State q = 0; q < a.states(); ++q)
    p.start[q + 1] += p.start[q];
  p.entries.reserve(found.size());
  for (const auto& [q, e] : found)
    p.entries.push_back(e);
  return p;
}

// The units the places cost: each of a rule's n places is keyed by its other n - 1 arguments, so
// n * n. Stops counting past `work`: one symbol of a huge declared arity must not cost its square.
std::uint64_t places_cost(const Dense_ta& a, std::uint64_t work) {
  std::uint64_t cost = 0;
  for (std::size_t r = 0; r < a.rule_count() && cost <= work; ++r) {
    const std::uint64_t n = a.arity(r);
    cost += n * (n + a.tracks());
  }
  return cost;
}

} // namespace

std::optional<Bisimulation> forward_bisimulation_within(const Dense_ta& a, std::uint64_t work) {
  if (!a.eps().empty() || places_cost(a, work) > work) return std::nullopt;
  const Places p = places_of(a);
  std::vector<char> final_state(a.states(), 0);
  for (State f : a.finals())
    final_state[f] = 1;
  // Blocks start as final and not final; each round gives every state the block of its
  // signature (its block, and the set of its contexts with the blocks they lead to) until no
  // block splits. Blocks only ever split, so a round that keeps their number is stable.
  std::vector<State> block(a.states());
  State count = 0;
  {
    bool seen[2] = {false, false};
    for (State q = 0; q < a.states(); ++q) {
      block[q] = final_state[q];
      if (!seen[block[q]]) ++count;
      seen[block[q]] = true;
    }
  }
  std::uint64_t spent = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> leads;
  std::vector<std::uint32_t> sig;
  while (true) {
    spent += p.entries.size() + a.states();
    if (spent > work) return std::nullopt;
    Vec_ids signatures;
    std::vector<State> next(a.states());
    for (State q = 0; q < a.states(); ++q) {
      leads.clear();
      for (std::uint32_t k = p.start[q]; k < p.start[q + 1]; ++k)
        leads.emplace_back(p.entries[k].first, block[p.entries[k].second]);
      std::sort(leads.begin(), leads.end());
      leads.erase(std::unique(leads.begin(), leads.end()), leads.end());
      sig.assign({block[q]});
      for (const auto& [c, b] : leads) {
        sig.push_back(c);
        sig.push_back(b);
      }
      // Looked up first: a copy of the signature is kept only for a new block.
      const std::uint32_t known = signatures.find(sig);
      next[q] = known != kNone ? known : signatures.intern(sig);
    }
    const State fresh = static_cast<State>(signatures.size());
    block = std::move(next);
    if (fresh == count) break;
    count = fresh;
  }
  // Signature ids are given in the order of the states: blocks in the order of least states.
  return Bisimulation{std::move(block), count};
}

Dense_ta forward_reduced(Dense_ta a, std::uint64_t work) {
  const std::optional<Bisimulation> b = forward_bisimulation_within(a, work);
  if (!b || b->count == a.states()) return a;
  return quotient(a, *b);
}

} // namespace quorlin::zep::dense
