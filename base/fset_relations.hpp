// Finite relations as sets of pairs: composition and transitive closure.
#pragma once

#include "base/fset.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorlin {

// relcomp r s: {(a, c) | (a, b) in r, (b, c) in s}.
template <class A, class B, class D>
FSet<std::pair<A, D>> relcomp(const FSet<std::pair<A, B>>& r, const FSet<std::pair<B, D>>& s) {
  const auto& rs = r.elements();
  const auto& ss = s.elements();
  std::vector<std::pair<A, D>> out;
  const Compare<B> cb{};
  for (const auto& ab : rs) {
    // (No structured binding: clang before 16 cannot capture one in the lambda below.)
    const A& a = ab.first;
    const B& b = ab.second;
    // The pairs of s with first component b form one run (pairs compare first components first).
    auto k = std::partition_point(ss.begin(), ss.end(), [&](const std::pair<B, D>& p) {
      return cb(p.first, b) == Ordera::Lt;
    });
    for (; k != ss.end() && cb(k->first, b) == Ordera::Eqa; ++k)
      out.emplace_back(a, k->second);
  }
  return FSet<std::pair<A, D>>::from_list(std::move(out));
}

// trancl r: the transitive closure of a finite relation.
template <class A>
FSet<std::pair<A, A>> trancl(const FSet<std::pair<A, A>>& r) {
  const auto& rs = r.elements();
  if (rs.empty()) return r;
  // Number the nodes in ascending order; edges become index lists.
  std::vector<A> nodes;
  nodes.reserve(rs.size() * 2);
  for (const auto& [a, b] : rs) {
    nodes.push_back(a);
    nodes.push_back(b);
  }
  FSet<A>::sort_unique(nodes);
  auto index = [&nodes](const A& x) { return FSet<A>::lower_bound(nodes, x); };
  std::vector<std::vector<std::size_t>> succ(nodes.size());
  for (const auto& [a, b] : rs)
    succ[index(a)].push_back(index(b));
  std::vector<std::pair<A, A>> out;
  std::vector<std::size_t> seen(nodes.size(), SIZE_MAX);
  std::vector<std::size_t> stack, reached;
  for (std::size_t s = 0; s < nodes.size(); ++s) {
    if (succ[s].empty()) continue;
    reached.clear();
    stack.assign(succ[s].begin(), succ[s].end());
    while (!stack.empty()) {
      std::size_t v = stack.back();
      stack.pop_back();
      if (seen[v] == s) continue;
      seen[v] = s;
      reached.push_back(v);
      for (std::size_t w : succ[v])
        if (seen[w] != s) stack.push_back(w);
    }
    std::sort(reached.begin(), reached.end()); // node indices ascend with the node order
    for (std::size_t v : reached)
      out.emplace_back(nodes[s], nodes[v]);
  }
  return FSet<std::pair<A, A>>::from_sorted_unique(std::move(out));
}

} // namespace quorlin
