// Compressed adjacency lists over dense nodes: the items of node v are items[begin[v] ..
// begin[v + 1]). Every index of the dense constructions (rules by argument state, by target,
// epsilon successors) is one of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorlin::zep::dense {

struct Lists {
  std::vector<std::uint32_t> begin;
  std::vector<std::uint32_t> items;

  // From `each(add)`, which calls add(node, item) the same way both times it is called (a count
  // pass, then a placing pass); no list of edges is kept.
  template <class Each>
  static Lists build(std::size_t nodes, const Each& each) {
    Lists l;
    l.begin.assign(nodes + 1, 0);
    each([&l](std::uint32_t node, std::uint32_t) { ++l.begin[node + 1]; });
    for (std::size_t v = 0; v < nodes; ++v)
      l.begin[v + 1] += l.begin[v];
    l.items.resize(l.begin[nodes]);
    std::vector<std::uint32_t> fill(l.begin.begin(), l.begin.end() - 1);
    each([&l, &fill](std::uint32_t node, std::uint32_t item) { l.items[fill[node]++] = item; });
    return l;
  }
  // From (node, item) edges over nodes 0 .. nodes-1.
  static Lists of_edges(std::size_t nodes,
                        const std::vector<std::pair<std::uint32_t, std::uint32_t>>& edges) {
    return build(nodes, [&edges](const auto& add) {
      for (const auto& [node, item] : edges)
        add(node, item);
    });
  }

  const std::uint32_t* first(std::size_t v) const { return items.data() + begin[v]; }
  const std::uint32_t* last(std::size_t v) const { return items.data() + begin[v + 1]; }
  std::size_t size(std::size_t v) const { return begin[v + 1] - begin[v]; }
};

} // namespace quorlin::zep::dense
