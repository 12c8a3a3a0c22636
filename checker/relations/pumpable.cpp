#include "checker/relations/pumpable.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace quorlin::zep {

std::vector<std::uint8_t> pumpable_of(const std::vector<std::vector<std::uint32_t>>& succ) {
  using Id = std::uint32_t;
  const std::size_t n = succ.size();
  // Strongly connected components (iterative Tarjan); a state is on a cycle when its component
  // has two states or it has an edge to itself.
  constexpr Id unset = std::numeric_limits<Id>::max();
  std::vector<Id> index(n, unset), low(n, 0);
  std::vector<std::uint8_t> on_stack(n, 0), on_cycle(n, 0);
  std::vector<Id> stack;
  Id counter = 0;
  struct Frame {
    Id v;
    std::size_t next;
  };
  std::vector<Frame> frames;
  for (Id root = 0; root < n; ++root) {
    if (index[root] != unset) continue;
    frames.push_back(Frame{root, 0});
    index[root] = low[root] = counter++;
    stack.push_back(root);
    on_stack[root] = 1;
    while (!frames.empty()) {
      Frame& f = frames.back();
      if (f.next < succ[f.v].size()) {
        const Id w = succ[f.v][f.next++];
        if (w == f.v) on_cycle[w] = 1;
        if (index[w] == unset) {
          index[w] = low[w] = counter++;
          stack.push_back(w);
          on_stack[w] = 1;
          frames.push_back(Frame{w, 0});
        } else if (on_stack[w]) {
          low[f.v] = std::min(low[f.v], index[w]);
        }
        continue;
      }
      const Id v = f.v;
      frames.pop_back();
      if (!frames.empty()) low[frames.back().v] = std::min(low[frames.back().v], low[v]);
      if (low[v] == index[v]) {
        std::vector<Id> comp;
        for (;;) {
          const Id w = stack.back();
          stack.pop_back();
          on_stack[w] = 0;
          comp.push_back(w);
          if (w == v) break;
        }
        if (comp.size() > 1)
          for (Id w : comp)
            on_cycle[w] = 1;
      }
    }
  }
  std::vector<std::uint8_t> pumpable(n, 0);
  std::vector<Id> work;
  for (Id v = 0; v < n; ++v)
    if (on_cycle[v]) {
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
