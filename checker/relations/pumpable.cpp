/*
 * Finds the nodes of a graph that can be reached from a cycle. pumpable_of packs the successor
 * lists into one adjacency structure, has strong_components number the components, marks the nodes
 * on cycles and spreads the marks forwards along the edges.
 */
#include "checker/relations/pumpable.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace quorlin::zep {

std::vector<std::uint32_t> strong_components(std::size_t n, const dense::Lists& adj,
                                             std::uint32_t& count) {
  using std::uint32_t;
  constexpr uint32_t unseen = std::numeric_limits<uint32_t>::max();
  // A node with an index but no component is still on open, which is what the test of comp[w]
  // below relies on.
  std::vector<uint32_t> index(n, unseen), low(n, 0), comp(n, unseen), open;
  std::vector<std::pair<uint32_t, const uint32_t*>> frames; // node, next edge
  uint32_t next = 0;
  count = 0;
  for (uint32_t s = 0; s < n; ++s) {
    if (index[s] != unseen) continue;
    auto enter = [&](uint32_t v) {
      index[v] = low[v] = next++;
      open.push_back(v);
      frames.emplace_back(v, adj.first(v));
    };
    enter(s);
    while (!frames.empty()) {
      auto& [v, e] = frames.back();
      if (e != adj.last(v)) {
        const uint32_t w = *e++;
        if (index[w] == unseen)
          enter(w); // invalidates v and e; they are read again from the new top
        else if (comp[w] == unseen)
          low[v] = std::min(low[v], index[w]);
        continue;
      }
      const uint32_t done = v;
      frames.pop_back();
      // Does what the return from a recursive call would do: the parent takes over the lowest
      // index its child reached.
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

std::vector<std::uint8_t> pumpable_of(const std::vector<std::vector<std::uint32_t>>& succ) {
  using Id = std::uint32_t;
  const std::size_t n = succ.size();
  const dense::Lists adj = dense::Lists::build(n, [&succ](const auto& add) {
    for (Id v = 0; v < succ.size(); ++v)
      for (Id w : succ[v])
        add(v, w);
  });
  // A state is on a cycle when its component has two states or it has an edge to itself.
  Id count = 0;
  const std::vector<Id> comp = strong_components(n, adj, count);
  std::vector<Id> size(count, 0);
  for (Id v = 0; v < n; ++v)
    ++size[comp[v]];
  std::vector<std::uint8_t> pumpable(n, 0);
  std::vector<Id> work;
  // With edges 0->1, 1->0, 1->2 and 3->0, nodes 0 and 1 are marked here and 2 by the loop below; 3
  // only leads into the cycle and stays 0.
  for (Id v = 0; v < n; ++v)
    if (size[comp[v]] > 1 || std::find(succ[v].begin(), succ[v].end(), v) != succ[v].end()) {
      pumpable[v] = 1;
      work.push_back(v);
    }
  while (!work.empty()) {
    const Id v = work.back();
    work.pop_back();
    for (Id w : succ[v])
      if (!pumpable[w]) {
        pumpable[w] = 1;
        work.push_back(w);
      }
  }
  return pumpable;
}

} // namespace quorlin::zep
