// The epsilon-keeping closure and composition of ground tree transducers: epsilon pairs reduced
// to a small generating set instead of folded into the rules.
#include "checker/relations/gtt.hpp"

#include "base/stats.hpp"
#include "checker/automata/dense/lists.hpp"
#include "checker/automata/eps_free.hpp"
#include "checker/automata/relabel.hpp"
#include "checker/relations/gtt_detail.hpp"
#include "checker/relations/pumpable.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace quorlin::zep {

namespace gtt_detail {

namespace {

using std::uint32_t;
using std::uint64_t;

// Every state reached from each state through the pairs, one or more steps.
Eps transitive_pairs(const Eps& e) {
  if (e.empty()) return e;
  const Dense_relation d(e);
  const std::size_t n = d.num.size();
  std::vector<Nat_pair> out;
  each_reached(dense::Lists::of_edges(n, d.edges), false,
               [&](uint32_t s, uint32_t t) { out.emplace_back(d.num.state(s), d.num.state(t)); });
  return Eps::from_sorted_unique(std::move(out));
}

} // namespace

// The transducer with each side's epsilon pairs followed to the end and folded into its rules.
Gtt folded(const Gtt& g) {
  if (g.first.eps.empty() && g.second.eps.empty()) return g;
  return {eps_free_ta(transitive_pairs(g.first.eps), g.first),
          eps_free_ta(transitive_pairs(g.second.eps), g.second)};
}

} // namespace gtt_detail

using namespace gtt_detail;
using std::uint32_t;
using std::uint64_t;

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
  const auto adj = dense::Lists::of_edges(n, edges);
  uint32_t count = 0;
  const std::vector<uint32_t> comp = strong_components(n, adj, count);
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

Gtt gtt_trancl_eps(const Gtt& g) {
  stats::Scope scope("relations.gtt_trancl_eps");
  const auto& [a, b] = g;
  const Nat_pairs d = gtt_closure_pairs(g);
  return {TA(a.rules, eps_generators(sup_set(a.eps, d))),
          TA(b.rules, eps_generators(sup_set(b.eps, inverse_pairs(d))))};
}

Gtt gtt_comp_eps(const Gtt& g1, const Gtt& g2) {
  stats::Scope scope("relations.gtt_comp_eps");
  const auto [a, b] = comp_sides(g1, g2);
  return map_gtt_states(TA(a.rules, eps_generators(a.eps)), TA(b.rules, eps_generators(b.eps)));
}

} // namespace quorlin::zep
